#pragma once

#include <QMutex>
#include <QString>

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
// Blocking; call from any thread.
class Keychain
{
public:
    static Keychain &shared();
    void setBackend(std::unique_ptr<KeychainBackend> backend);  // tests install the in-memory one

    KeychainResult password(const QString &service, const QString &account);
    KeychainResult setPassword(const QString &service, const QString &account, const QString &secret);
    KeychainResult deletePassword(const QString &service, const QString &account);  // NotFound is no error

private:
    Keychain() = default;
    // A call keeps its back end alive even when another thread installs a new one meanwhile.
    std::shared_ptr<KeychainBackend> backend();

    QMutex m_mutex;
    std::shared_ptr<KeychainBackend> m_backend;
};
