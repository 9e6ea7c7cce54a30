#pragma once

#include "platform/security/Keychain.h"

#include <chrono>

// Generic passwords in the freedesktop Secret Service (GNOME Keyring, KWallet) through qtkeychain: the service is
// the item's "server" attribute, the account its "user" attribute. Never falls back to a plain-text store.
class SecretServiceKeychain : public KeychainBackend
{
public:
    // A call fails when the Secret Service leaves a call and a ping unanswered for this long; one that waits for the
    // user to answer the keyring's own prompt goes on waiting.
    explicit SecretServiceKeychain(std::chrono::milliseconds timeLimit = std::chrono::seconds(10));

    KeychainResult read(const QString &service, const QString &account) override;
    KeychainResult write(const QString &service, const QString &account, const QString &secret) override;
    KeychainResult remove(const QString &service, const QString &account) override;

private:
    std::chrono::milliseconds m_timeLimit;
};
