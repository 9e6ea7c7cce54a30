/*
 * Builds an S3 landing page for one upload. The page sits in a folder named after the original
 * file without its extension, under the connection's folder prefix, with the uploaded file beside
 * it. The constructor fixes that folder and the key. link, fileKey and directLink give public
 * addresses, while pagePath and filePath give the host-relative paths used by __PATH__ and the
 * preview snippet. stage copies the file into a local staging folder of the same name and writes
 * the filled template there as index.html, failing the job if the folder or the copy cannot be
 * made.
 */
#include "upload/s3/QVS3LandingPage.h"

#include "platform/FileLocations.h"
#include "platform/Log.h"
#include "upload/QVSSHUpload.h"
#include "upload/RemoteNaming.h"
#include "upload/UploadJob.h"
#include "upload/s3/QVS3Connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace {

const QString landingPagesHint = QStringLiteral("Please disable upload landing pages to work around this error, or "
                                                "reinstall Ferrywing.");

}

QVS3LandingPage::QVS3LandingPage(const UploadValues &values, const QVS3Connection &connection,
                                 const QString &linkBase)
    : m_values(values),
      m_linkBase(linkBase),
      m_bucket(connection.bucket()),
      m_pathStyle(connection.pathStyle()),
      m_folderName(QVSSHUpload::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename))),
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
    return m_pathStyle ? m_bucket + QLatin1Char('/') + m_key : m_key;
}

QString QVS3LandingPage::filePath() const
{
    // With bucket "b", key "f/photo" and file "x.png", path style gives "/b/f/photo/x.png" and the
    // other style gives "/f/photo/x.png".
    return QStringLiteral("/%1/%2").arg(pagePath(), m_values.remoteFileName());
}

QString QVS3LandingPage::preview() const
{
    const QString &extension = m_values.extension;
    if (m_values.isImage)
        return QStringLiteral("<div class=\"imagePreview\"><img src=\"%1\" alt=\"Preview\" class=\"img-thumbnail\" "
                              "/></div>")
            .arg(filePath());
    if (extension == QLatin1String("txt"))
        return QStringLiteral("<div class=\"imagePreview\"><iframe src=\"%1\" alt=\"Preview\" "
                              "class=\"img-thumbnail\" /></iframe></div>")
            .arg(filePath());
    if (extension == QLatin1String("mp4") || extension == QLatin1String("webm"))
        return QStringLiteral("<div class=\"imagePreview\"><video controls><source src=\"%1\" "
                              "type=\"video/%2\"></video></div>")
            .arg(filePath(), extension);
    // Any other type gets no snippet, so __PREVIEW__ is replaced by nothing.
    return {};
}

QString QVS3LandingPage::fill(QString page) const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    page.replace(QStringLiteral("__FILESIZE__"),
                 locale.formattedDataSize(QFileInfo(m_values.uploadFile).size(), 1,
                                          QLocale::DataSizeTraditionalFormat))
        .replace(QStringLiteral("__FILENAME__"), m_values.remoteFileName())
        .replace(QStringLiteral("__PATH__"), filePath())
        .replace(QStringLiteral("__FILETYPE__"), m_values.typeIdentifier)
        .replace(QStringLiteral("__SHAREDATE__"), locale.toString(now, QLocale::LongFormat))
        .replace(QStringLiteral("__UNIXSHAREDATE__"),
                 QString::asprintf("%f", static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0));
    // The links go in before the preview, whose snippet holds no placeholder of its own.
    return page.replace(QStringLiteral("__PREVIEWURL__"), directLink())
        .replace(QStringLiteral("__LANDINGPAGEURL__"), link())
        .replace(QStringLiteral("__PREVIEW__"), preview());
}

QString QVS3LandingPage::stagingFolder() const
{
    return FileLocations::applicationSupportDirectory() + m_folderName;
}

std::optional<QString> QVS3LandingPage::stage(UploadJob &job) const
{
    const QString folder = stagingFolder();
    // QDir::mkdir creates only the last level, so the application support directory must already
    // exist.
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder)) {
        FW_LOG_ERROR(QStringLiteral("error: unable to create %1").arg(folder));
        job.fail(QStringLiteral("Unable to create temporary folder"),
                 landingPagesHint + QStringLiteral(" (Error: Sandbox denied access to temoporary folder.)"));
        return std::nullopt;
    }
    const QString copy = folder + QLatin1Char('/') + m_values.remoteFileName();
    // On a false result staging stops here without a message of its own.
    if (!job.removeStaleCopy(copy))
        return std::nullopt;
    QFile source(m_values.uploadFile);
    if (!source.copy(copy)) {
        FW_LOG_ERROR(QStringLiteral("error: %1").arg(source.errorString()));
        job.fail(QStringLiteral("Unable to copy file to temporary folder"), landingPagesHint);
        return std::nullopt;
    }
    // Owner read and write, group and others read only, the same as mode 0644.
    QFile::setPermissions(
        copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const QString index = folder + QStringLiteral("/index.html");
    QSaveFile page(index);
    // QSaveFile writes to a temporary file and replaces index.html only on commit. A failed step
    // is only logged, and the index path is returned either way.
    if (!page.open(QIODevice::WriteOnly) || page.write(fill(m_values.landingTemplate).toUtf8()) < 0 || !page.commit())
        FW_LOG_WARNING(QStringLiteral("Unable to write %1: %2").arg(index, page.errorString()));
    return index;
}
