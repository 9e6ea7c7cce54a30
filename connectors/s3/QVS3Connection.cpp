/*
 * Reads an "s3" or S3-compatible connection record and derives what its operations share: bucket
 * and folder from one field, the server name for messages, a configured QVS3Manager and the base
 * of public links. Every value is read from the stored map as text or a flag, so a missing field
 * reads as empty or false.
 */
#include "connectors/s3/QVS3Connection.h"

#include "connectors/s3/S3Fields.h"
#include "connectors/s3api/QVS3Manager.h"
#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"

namespace Field = ConnectionFields::Field;

QVS3Connection::QVS3Connection(const QVariantMap &connection) : m_connection(connection)
{
    // Spaces are removed everywhere, then the text is split at every "/". For example, "my
    // bucket/photos/2" gives the bucket "mybucket" and the folder "photos"; only the first two
    // parts are kept.
    const QStringList parts = text(S3Fields::bucket).remove(QLatin1Char(' ')).split(QLatin1Char('/'));
    m_bucket = parts.value(0);
    m_folder = parts.value(1);
}

QString QVS3Connection::serverName() const
{
    return isCustomServer() ? text(S3Fields::server) : QStringLiteral("Amazon S3");
}

QString QVS3Connection::folderPrefix() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/');
}

bool QVS3Connection::pathStyle() const
{
    return flag(S3Fields::pathStyle);
}

std::shared_ptr<QVS3Manager> QVS3Connection::makeClient(const QString &secret, bool withStorageClass) const
{
    auto client = std::make_shared<QVS3Manager>(text(S3Fields::accessKey), secret);
    client->setConnectionKey(text(CoreStrings::key));
    QVS3RequestSerializer &serializer = client->requestSerializer();
    // For a custom server, setRegion receives the server's host instead of a region, and the V2
    // signature switch applies only here. Amazon uses the stored region, or the serializer's
    // default when that is empty.
    if (isCustomServer()) {
        serializer.setRegion(text(S3Fields::server));
        serializer.setUseV2Signature(flag(S3Fields::signatureV2));
    } else {
        const QString region = text(Field::s3Region);
        serializer.setRegion(region.isEmpty() ? QVS3RequestSerializer::defaultRegion : region);
    }
    serializer.setBucket(m_bucket);
    serializer.setUseSSL(flag(S3Fields::ssl));
    serializer.setUseNoSubdomain(pathStyle());
    // Without withStorageClass, reduced redundancy is left as the serializer already has it.
    if (withStorageClass)
        serializer.setUseReducedRedundancy(flag(S3Fields::reducedRedundancy));
    return client;
}

QString QVS3Connection::linkBase(const QVS3Manager &client) const
{
    const QString alias = text(S3Fields::alias);
    if (alias.isEmpty())
        return client.baseURL().toString();
    if (alias.startsWith(QLatin1String("http://")) || alias.startsWith(QLatin1String("https://")))
        return alias;
    return (flag(S3Fields::ssl) ? QStringLiteral("https://") : QStringLiteral("http://")) + alias;
}

bool QVS3Connection::isCustomServer() const
{
    // The upload method alone decides this: an "s3" record with a server filled in still counts as
    // Amazon.
    return text(CoreStrings::uploadMethod) == S3Fields::compatibleType;
}

bool QVS3Connection::flag(const QString &field) const
{
    return m_connection.value(field).toBool();
}

QString QVS3Connection::text(const QString &field) const
{
    return m_connection.value(field).toString();
}
