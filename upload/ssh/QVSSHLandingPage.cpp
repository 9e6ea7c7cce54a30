#include "upload/ssh/QVSSHLandingPage.h"

#include "upload/QVSSHUpload.h"
#include "upload/RemoteNaming.h"
#include "upload/ssh/QVSSHTransport.h"

QVSSHLandingPage::QVSSHLandingPage(const UploadValues &values, const QString &baseUrl)
    : m_values(values),
      m_baseUrl(baseUrl),
      m_folderName(QVSSHUpload::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename))),
      m_link(QVSSHTransport::joinLink(baseUrl, m_folderName))
{
    if (!m_link.endsWith(QLatin1Char('/')))
        m_link += QLatin1Char('/');
}

QString QVSSHLandingPage::directLink() const
{
    return m_link + m_values.remoteFileName();
}

QString QVSSHLandingPage::preview() const
{
    const QString &name = m_values.remoteName;
    const QString &extension = m_values.extension;
    if (m_values.isImage)
        return QStringLiteral("<div class=\"imagePreview\"><img src=\"%1.%2\" alt=\"Preview\" class=\"img-thumbnail\" "
                              "/></div>")
            .arg(name, extension);
    if (extension == QLatin1String("txt"))
        return QStringLiteral("<div class=\"imagePreview\"><iframe src=\"%1.%2\" alt=\"Preview\" "
                              "class=\"img-thumbnail\" /></iframe></div>")
            .arg(name, extension);
    if (extension == QLatin1String("mp4") || extension == QLatin1String("webm"))
        return QStringLiteral("<div class=\"imagePreview\"><video controls><source src=\"%1.%2\" "
                              "type=\"video/%2\"></video></div>")
            .arg(name, extension);
    return {};
}

QString QVSSHLandingPage::fill(QString page) const
{
    const QString fileName = m_values.remoteFileName();
    // The preview link keeps the base URL exactly as the connection has it.
    const QString previewUrl = m_baseUrl + QLatin1Char('/') + m_folderName + QLatin1Char('/') + fileName;
    return page.replace(QStringLiteral("__FILENAME__"), fileName)
        .replace(QStringLiteral("__PATH__"), fileName)
        .replace(QStringLiteral("__PREVIEW__"), preview())
        .replace(QStringLiteral("__PREVIEWURL__"), previewUrl)
        .replace(QStringLiteral("__LANDINGPAGEURL__"), m_link);
}
