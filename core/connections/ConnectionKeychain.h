#pragma once

#include <QString>

// The kinds of secret a connection keeps in the keychain
namespace SecretKind {
inline const QString scp = QStringLiteral("scp");
inline const QString s3 = QStringLiteral("s3");
inline const QString rackspace = QStringLiteral("rackspace");
inline const QString azure = QStringLiteral("azure");
inline const QString b2 = QStringLiteral("b2");
inline const QString fwcloudSecretKey = QStringLiteral("fwcloud-secret-key");
inline const QString fwcloudSessionToken = QStringLiteral("fwcloud-session-token");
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
