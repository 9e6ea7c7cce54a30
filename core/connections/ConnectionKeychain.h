#pragma once

#include <QString>

// The kind of secret an SSH connection keeps in the keychain; every other service declares its own with its
// descriptor (upload/contract/ConnectorDescriptor.h).
namespace SecretKind {
inline const QString scp = QStringLiteral("scp");
}

// Where a connection's secrets stand in the keychain: generic passwords of one service, one account per kind.
class ConnectionKeychain
{
public:
    // "Ferrywing"
    static QString service();
    // "connection-<key>-<kind>"
    static QString account(const QString &connectionKey, const QString &kind);
    // The Google Drive sign-in: "Ferrywing: Google Drive - <key>"
    static QString googleDriveAccount(const QString &connectionKey);
};
