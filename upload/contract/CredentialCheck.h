#pragma once

#include "platform/security/Keychain.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

// Whether a connection carries the credentials its type needs before anything is sent.
class CredentialCheck
{
public:
    enum class Status { Present, Missing, KeychainUnavailable };
    struct Result
    {
        Status status = Status::Missing;
        QString keychainError;  // what to install or unlock, with KeychainUnavailable
    };

    using Checked = std::function<void(const Result &result)>;

    // An empty record (no connection for the key) is Missing. From the main thread: returns at once; checked runs
    // on the main thread after this call returned, once the keyring answered, unless context is deleted first.
    static void check(const QVariantMap &connection, Checked checked, QObject *context = nullptr);
    // A connection's secret of a SecretKind, where core/connections/ConnectionKeychain.h places it. Blocks: worker threads only.
    static KeychainResult readSecret(const QString &connectionKey, const QString &kind);
};
