/*
 * Works out the object keys, links and host-root paths of an S3 landing page, from the upload
 * values and the connection, when the page is constructed. The page's key is the connection's
 * folder prefix plus the item's base name, prepared by RemoteNaming. The file's key is one level
 * below that key, and the links join the link base to these keys. fill hands the template and
 * these paths to LandingPageBuilder. stage writes the filled page through the job and yields the
 * local index.html to upload.
 */
#include "connectors/s3/QVS3LandingPage.h"

#include "connectors/s3/QVS3Connection.h"
#include "upload/landing/LandingPageBuilder.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/contract/TransportJob.h"

// m_key reads m_folderName, so m_folderName must stay declared before m_key. For example,
// "photo.png" with prefix "shots/" gives a folder name made from "photo" and a key such as
// "shots/photo".
QVS3LandingPage::QVS3LandingPage(const UploadValues &values, const QVS3Connection &connection, const QString &linkBase)
    : m_values(values),
      m_linkBase(linkBase),
      m_bucket(connection.bucket()),
      m_pathStyle(connection.pathStyle()),
      m_folderName(RemoteNaming::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename))),
      m_key(connection.folderPrefix() + m_folderName)
{
}

QString QVS3LandingPage::link() const
{
    return m_linkBase + QLatin1Char('/') + m_key;
}

QString QVS3LandingPage::fileKey() const
{
    return m_key + QLatin1Char('/') + m_values.remoteFileName();
}

QString QVS3LandingPage::directLink() const
{
    return link() + QLatin1Char('/') + m_values.remoteFileName();
}

// The page's path on its host: in path style the bucket is part of it.
QString QVS3LandingPage::pagePath() const
{
    // With bucket "b" and key "shots/photo", path style gives "b/shots/photo", and filePath turns
    // that into "/b/shots/photo/<remote name>".
    return m_pathStyle ? m_bucket + QLatin1Char('/') + m_key : m_key;
}

QString QVS3LandingPage::filePath() const
{
    return QStringLiteral("/%1/%2").arg(pagePath(), m_values.remoteFileName());
}

QString QVS3LandingPage::fill(const QString &page) const
{
    // The host-root file path is passed twice, followed by the direct link and the page link.
    return LandingPageBuilder::fill(page, m_values, {filePath(), filePath(), directLink(), link()},
                                    LandingPageBuilder::Order::LinksFirst);
}

std::optional<QString> QVS3LandingPage::stage(TransportJob &job) const
{
    const std::optional<QString> folder = job.stageLandingPage(m_folderName, fill(m_values.landingTemplate));
    if (!folder)
        return std::nullopt;
    // The page is uploaded from the index.html inside the staged folder.
    return *folder + QStringLiteral("/index.html");
}
