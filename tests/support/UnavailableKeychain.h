#pragma once

#include "platform/security/Keychain.h"
#include "tests/support/TestEnvironment.h"

#include <memory>

// A machine without a usable Secret Service: every read, write and removal fails.
class UnavailableKeychain : public KeychainBackend
{
public:
    static inline const QString message = "No Secret Service is available. Install and unlock a keyring.";
    KeychainResult read(const QString &, const QString &) override { return failure(); }
    KeychainResult write(const QString &, const QString &, const QString &) override { return failure(); }
    KeychainResult remove(const QString &, const QString &) override { return failure(); }

private:
    static KeychainResult failure() { return {KeychainResult::Status::Error, {}, message}; }
};

// The unavailable keychain for the scope, then the test's own again.
struct UnavailableKeychainInstalled
{
    UnavailableKeychainInstalled() { Keychain::shared().setBackend(std::make_unique<UnavailableKeychain>()); }
    ~UnavailableKeychainInstalled() { TestEnvironment::installTestBackends(); }
};
