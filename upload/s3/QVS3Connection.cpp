/*
 * Reads one S3 connection from a settings map and turns it into a configured client and a link
 * base. The constructor splits the bucket setting once, into bucket and folder. Every other field
 * is read on demand through text and flag, which give an empty string or false for a missing key.
 * makeClient takes its region from the custom server address or from the stored region, and
 * linkBase prefers an alias over the client's base URL.
 */
#include "upload/s3/QVS3Connection.h"

#include "core/CoreStrings.h"
#include "upload/UploadStrings.h"
#include "upload/s3/QVS3Manager.h"

namespace {

const QString regionField = QStringLiteral("s3_region");
const QString v2Field = QStringLiteral("s3_v2");
const QString sslField = QStringLiteral("s3_ssl");
const QString reducedRedundancyField = QStringLiteral("s3_reducedRedundancy");
const QString pathStyleField = QStringLiteral("s3_pathStyle");
const QString aliasField = QStringLiteral("s3_alias");

}

QVS3Connection::QVS3Connection(const QVariantMap &connection) : m_connection(connection)
{
    // Spaces are removed first. "my bucket/photos/2" gives bucket "mybucket" and folder "photos":
    // anything after a second slash is ignored, and a missing part comes out empty.
    const QStringList parts = text(UploadStrings::s3Bucket).remove(QLatin1Char(' ')).split(QLatin1Char('/'));
    m_bucket = parts.value(0);
    m_folder = parts.value(1);
}

QString QVS3Connection::serverName() const
{
    return isCustomServer() ? text(UploadStrings::customs3Server) : QStringLiteral("Amazon S3");
}

QString QVS3Connection::folderPrefix() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/');
}

bool QVS3Connection::pathStyle() const
{
    return flag(pathStyleField);
}

std::shared_ptr<QVS3Manager> QVS3Connection::makeClient(const QString &secret, bool withStorageClass) const
{
    auto client = std::make_shared<QVS3Manager>(text(UploadStrings::s3AccessKey), secret);
    QVS3RequestSerializer &serializer = client->requestSerializer();
    if (isCustomServer()) {
        serializer.setRegion(text(UploadStrings::customs3Server));
        // The V2 signature choice applies only to custom servers; for the default service the
        // serializer keeps its own setting.
        serializer.setUseV2Signature(flag(v2Field));
    } else {
        const QString region = text(regionField);
        serializer.setRegion(region.isEmpty() ? QVS3RequestSerializer::defaultRegion : region);
    }
    serializer.setBucket(m_bucket);
    serializer.setUseSSL(flag(sslField));
    serializer.setUseNoSubdomain(pathStyle());
    // Reduced redundancy is set only when withStorageClass is true; otherwise the serializer's own
    // setting stays.
    if (withStorageClass)
        serializer.setUseReducedRedundancy(flag(reducedRedundancyField));
    return client;
}

QString QVS3Connection::linkBase(const QVS3Manager &client) const
{
    const QString alias = text(aliasField);
    if (alias.isEmpty())
        return client.baseURL().toString();
    if (alias.startsWith(QLatin1String("http://")) || alias.startsWith(QLatin1String("https://")))
        return alias;
    return (flag(sslField) ? QStringLiteral("https://") : QStringLiteral("http://")) + alias;
}

bool QVS3Connection::isCustomServer() const
{
    return text(CoreStrings::uploadMethod) == UploadStrings::typeCustomS3;
}

bool QVS3Connection::flag(const QString &field) const
{
    return m_connection.value(field).toBool();
}

QString QVS3Connection::text(const QString &field) const
{
    return m_connection.value(field).toString();
}
