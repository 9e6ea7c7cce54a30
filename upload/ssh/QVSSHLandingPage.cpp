/*
 * Computes the links and fills the template for an SSH landing page kept in a folder named after
 * the original file without its extension. m_link is given a trailing slash once, so directLink
 * and __LANDINGPAGEURL__ can append to it directly.
 */
#include "upload/ssh/QVSSHLandingPage.h"

#include "upload/LandingPagePreview.h"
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

QString QVSSHLandingPage::fill(QString page) const
{
    const QString fileName = m_values.remoteFileName();
    // The preview link keeps the base URL exactly as the connection has it.
    const QString previewUrl = m_baseUrl + QLatin1Char('/') + m_folderName + QLatin1Char('/') + fileName;
    return page.replace(QStringLiteral("__FILENAME__"), fileName)
        .replace(QStringLiteral("__PATH__"), fileName)
        .replace(QStringLiteral("__PREVIEW__"), LandingPagePreview::html(m_values, fileName))
        .replace(QStringLiteral("__PREVIEWURL__"), previewUrl)
        .replace(QStringLiteral("__LANDINGPAGEURL__"), m_link);
}
