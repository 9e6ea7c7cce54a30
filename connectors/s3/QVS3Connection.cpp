#include "connectors/s3/QVS3Connection.h"

#include "connectors/s3api/QVS3Manager.h"
#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"

namespace Field = ConnectionFields::Field;

QVS3Connection::QVS3Connection(const QVariantMap &connection) : m_connection(connection)
{
    const QStringList parts = text(Field::s3Bucket).remove(QLatin1Char(' ')).split(QLatin1Char('/'));
    m_bucket = parts.value(0);
    m_folder = parts.value(1);
}

QString QVS3Connection::serverName() const
{
    return isCustomServer() ? text(Field::customS3Server) : QStringLiteral("Amazon S3");
}

QString QVS3Connection::folderPrefix() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/');
}

bool QVS3Connection::pathStyle() const
{
    return flag(Field::s3PathStyle);
}

std::shared_ptr<QVS3Manager> QVS3Connection::makeClient(const QString &secret, bool withStorageClass) const
{
    auto client = std::make_shared<QVS3Manager>(text(Field::s3AccessKey), secret);
    client->setConnectionKey(text(CoreStrings::key));
    QVS3RequestSerializer &serializer = client->requestSerializer();
    if (isCustomServer()) {
        serializer.setRegion(text(Field::customS3Server));
        serializer.setUseV2Signature(flag(Field::s3V2));
    } else {
        const QString region = text(Field::s3Region);
        serializer.setRegion(region.isEmpty() ? QVS3RequestSerializer::defaultRegion : region);
    }
    serializer.setBucket(m_bucket);
    serializer.setUseSSL(flag(Field::s3Ssl));
    serializer.setUseNoSubdomain(pathStyle());
    if (withStorageClass)
        serializer.setUseReducedRedundancy(flag(Field::s3ReducedRedundancy));
    return client;
}

QString QVS3Connection::linkBase(const QVS3Manager &client) const
{
    const QString alias = text(Field::s3Alias);
    if (alias.isEmpty())
        return client.baseURL().toString();
    if (alias.startsWith(QLatin1String("http://")) || alias.startsWith(QLatin1String("https://")))
        return alias;
    return (flag(Field::s3Ssl) ? QStringLiteral("https://") : QStringLiteral("http://")) + alias;
}

bool QVS3Connection::isCustomServer() const
{
    return text(CoreStrings::uploadMethod) == ConnectionFields::Type::customS3;
}

bool QVS3Connection::flag(const QString &field) const
{
    return m_connection.value(field).toBool();
}

QString QVS3Connection::text(const QString &field) const
{
    return m_connection.value(field).toString();
}
