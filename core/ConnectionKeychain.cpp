/*
 * Names the stored entries for connection secrets: one service for all of them, an account per
 * connection and secret kind, and the kind each connection type uses.
 */
#include "core/ConnectionKeychain.h"

#include "core/ConnectionFields.h"

#include <QHash>

QString ConnectionKeychain::service()
{
    return QStringLiteral("Ferrywing");
}

QString ConnectionKeychain::account(const QString &connectionKey, const QString &kind)
{
    return QStringLiteral("connection-%1-%2").arg(connectionKey, kind);
}

QString ConnectionKeychain::googleDriveAccount(const QString &connectionKey)
{
    return QStringLiteral("Ferrywing: Google Drive - ") + connectionKey;
}

QString ConnectionKeychain::secretKind(const QString &connectionType)
{
    namespace Type = ConnectionFields::Type;
    static const QHash<QString, QString> kinds = {
        {Type::scp, SecretKind::scp},         {Type::s3, SecretKind::s3}, {Type::customS3, SecretKind::s3},
        {Type::rackspace, SecretKind::rackspace}, {Type::b2, SecretKind::b2}, {Type::azure, SecretKind::azure},
    };
    // An unlisted type gets an empty kind; custom S3 shares S3's.
    return kinds.value(connectionType);
}
