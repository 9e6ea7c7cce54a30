/*
 * Builds the keychain service and account names for connection secrets from fixed text plus the
 * connection's key.
 */
#include "core/connections/ConnectionKeychain.h"

QString ConnectionKeychain::service()
{
    return QStringLiteral("Ferrywing");
}

QString ConnectionKeychain::account(const QString &connectionKey, const QString &kind)
{
    // Key "A1" and kind "scp" give "connection-A1-scp".
    return QStringLiteral("connection-%1-%2").arg(connectionKey, kind);
}

QString ConnectionKeychain::googleDriveAccount(const QString &connectionKey)
{
    return QStringLiteral("Ferrywing: Google Drive - ") + connectionKey;
}
