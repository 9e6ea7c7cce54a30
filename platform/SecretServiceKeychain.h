#pragma once

#include "platform/Keychain.h"

// Generic passwords in the freedesktop Secret Service (GNOME Keyring, KWallet) through qtkeychain: the service is
// the item's "server" attribute, the account its "user" attribute. Never falls back to a plain-text store.
class SecretServiceKeychain : public KeychainBackend
{
public:
    KeychainResult read(const QString &service, const QString &account) override;
    KeychainResult write(const QString &service, const QString &account, const QString &secret) override;
    KeychainResult remove(const QString &service, const QString &account) override;
};
