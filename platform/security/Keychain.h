#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

struct KeychainResult
{
    enum class Status { Ok, NotFound, Error };
    Status status = Status::Error;
    QString secret;  // with Ok from a read
    QString error;   // a message for the user with Error, e.g. which service to install or unlock

    bool ok() const { return status == Status::Ok; }
};

class KeychainBackend
{
public:
    virtual ~KeychainBackend() = default;
    virtual KeychainResult read(const QString &service, const QString &account) = 0;
    virtual KeychainResult write(const QString &service, const QString &account, const QString &secret) = 0;
    virtual KeychainResult remove(const QString &service, const QString &account) = 0;
};

// Generic passwords by service and account. The Secret Service is the only real back end: no plain-text fallback.
// An answer may take as long as the user takes to answer the keyring's own prompt. Worker threads use the blocking
// forms. The main thread uses the forms with a completion and never waits: a local event loop there would let a
// menu, socket or window be deleted under the handler that asked.
class Keychain : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const KeychainResult &result)>;

    static Keychain &shared();
    void setBackend(std::unique_ptr<KeychainBackend> backend);  // tests install the in-memory one

    // Blocking: return once the keyring has answered.
    KeychainResult password(const QString &service, const QString &account);
    KeychainResult setPassword(const QString &service, const QString &account, const QString &secret);
    KeychainResult deletePassword(const QString &service, const QString &account);  // NotFound is no error

    // From the main thread: return at once and ask the keyring on a worker, in the order asked. completion runs on
    // the main thread after the handler that asked has returned, unless context (an object of the main thread) is
    // deleted first.
    void password(const QString &service, const QString &account, Completion completion, QObject *context = nullptr);
    void setPassword(const QString &service, const QString &account, const QString &secret, Completion completion,
                     QObject *context = nullptr);
    void deletePassword(const QString &service, const QString &account, Completion completion,
                        QObject *context = nullptr);

    // Grows with every write and removal this process makes, and with a new back end: what was learnt from a secret
    // read before (a login made with it) may be out of date once it has grown.
    quint64 changeCount() const { return m_changes; }

    // Whether calls of the interface thread wait for the keyring now: a window made meanwhile starts busy.
    bool isInterfaceWaiting() const { return m_interfaceWaits > 0; }

signals:
    // Calls of the interface thread wait for the keyring (true) or none any more (false). Windows take no input
    // meanwhile and show that they are busy: the keyring may be asking the user to unlock it.
    void interfaceWaiting(bool waiting);

private:
    using Operation = std::function<KeychainResult(KeychainBackend &)>;

    Keychain();
    // A call keeps its back end alive even when another thread installs a new one meanwhile.
    std::shared_ptr<KeychainBackend> backend();
    void callLater(Operation operation, Completion completion, QObject *context);
    KeychainResult changed(const KeychainResult &result);

    QMutex m_mutex;
    std::shared_ptr<KeychainBackend> m_backend;
    std::atomic<quint64> m_changes = 0;
    int m_interfaceWaits = 0;  // interface thread only
    // The main thread's calls, one after the other in the order asked: a read after a write finds what was written.
    QThreadPool m_queue;
};
