#include "platform/Keychain.h"

#include "platform/SecretServiceKeychain.h"

Keychain &Keychain::shared()
{
    static Keychain keychain;
    return keychain;
}

void Keychain::setBackend(std::unique_ptr<KeychainBackend> backend)
{
    QMutexLocker lock(&m_mutex);
    m_backend = std::move(backend);
}

std::shared_ptr<KeychainBackend> Keychain::backend()
{
    QMutexLocker lock(&m_mutex);
    if (!m_backend)
        m_backend = std::make_shared<SecretServiceKeychain>();
    return m_backend;
}

KeychainResult Keychain::password(const QString &service, const QString &account)
{
    return backend()->read(service, account);
}

KeychainResult Keychain::setPassword(const QString &service, const QString &account, const QString &secret)
{
    return backend()->write(service, account, secret);
}

KeychainResult Keychain::deletePassword(const QString &service, const QString &account)
{
    KeychainResult result = backend()->remove(service, account);
    // Back ends differ on deleting what is not there; for callers it is gone either way.
    if (result.status == KeychainResult::Status::NotFound)
        result.status = KeychainResult::Status::Ok;
    return result;
}
