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
    // A connection's secret of the kind "scp", "s3", "rackspace", "azure" or "b2": the generic password of the
    // service "Ferrywing" under the account "connection-<key>-<kind>".
    static KeychainResult readSecret(const QString &connectionKey, const QString &kind);
    static QString secretAccount(const QString &connectionKey, const QString &kind);
};
