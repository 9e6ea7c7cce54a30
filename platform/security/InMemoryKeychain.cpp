/*
 * Stores secrets in a hash keyed by the service and account pair, with every call under one mutex
 * so threads may share it. A write replaces any earlier secret of the same pair.
 */
#include "platform/security/InMemoryKeychain.h"

KeychainResult InMemoryKeychain::read(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_secrets.constFind({service, account});
    if (found == m_secrets.constEnd())
        return {KeychainResult::Status::NotFound, {}, {}};
    return {KeychainResult::Status::Ok, *found, {}};
}

KeychainResult InMemoryKeychain::write(const QString &service, const QString &account, const QString &secret)
{
    QMutexLocker lock(&m_mutex);
    m_secrets.insert({service, account}, secret);
    return {KeychainResult::Status::Ok, {}, {}};
}

KeychainResult InMemoryKeychain::remove(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    // Removing an absent pair reports NotFound; the Keychain wrapper turns that into Ok.
    const bool removed = m_secrets.remove({service, account}) > 0;
    return {removed ? KeychainResult::Status::Ok : KeychainResult::Status::NotFound, {}, {}};
}
