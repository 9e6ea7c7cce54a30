#pragma once

#include "platform/Keychain.h"

#include <QString>
#include <QVariantMap>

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

    // An empty record (no connection for the key) is Missing.
    static Result check(const QVariantMap &connection);
    // A connection's secret of a SecretKind, where core/ConnectionKeychain.h places it.
    static KeychainResult readSecret(const QString &connectionKey, const QString &kind);
};
