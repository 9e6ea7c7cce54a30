#pragma once

#include "platform/security/Keychain.h"

#include <QHash>
#include <QMutex>
#include <QPair>

// Keeps passwords in memory only; for tests, which must never touch the user's keyring.
class InMemoryKeychain : public KeychainBackend
{
public:
    KeychainResult read(const QString &service, const QString &account) override;
    KeychainResult write(const QString &service, const QString &account, const QString &secret) override;
    KeychainResult remove(const QString &service, const QString &account) override;

private:
    QMutex m_mutex;
    QHash<QPair<QString, QString>, QString> m_secrets;
};
