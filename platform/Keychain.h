#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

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
// Call from any thread; the call returns once the keyring has answered, which may take as long as the user takes to
// answer the keyring's own prompt. Other threads block meanwhile. The interface thread never does: it waits in a
// local event loop, as a modal dialog does, so every window keeps painting and answering.
class Keychain : public QObject
{
    Q_OBJECT
public:
    static Keychain &shared();
    void setBackend(std::unique_ptr<KeychainBackend> backend);  // tests install the in-memory one

    KeychainResult password(const QString &service, const QString &account);
    KeychainResult setPassword(const QString &service, const QString &account, const QString &secret);
    KeychainResult deletePassword(const QString &service, const QString &account);  // NotFound is no error

signals:
    // The interface thread waits for the keyring (true) or no longer (false). Windows take no input meanwhile and
    // show that they are busy: the keyring may be asking the user to unlock it.
    void interfaceWaiting(bool waiting);

private:
    using Operation = std::function<KeychainResult(KeychainBackend &)>;

    Keychain() = default;
    // A call keeps its back end alive even when another thread installs a new one meanwhile.
    std::shared_ptr<KeychainBackend> backend();
    KeychainResult call(const Operation &operation);
    KeychainResult waitOnInterfaceThread(const Operation &operation);

    QMutex m_mutex;
    std::shared_ptr<KeychainBackend> m_backend;
    int m_interfaceWaits = 0;  // interface thread only
};
