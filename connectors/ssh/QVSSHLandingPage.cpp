/*
 * Derives the landing-page folder of an SSH upload from the item's name, and builds the page's
 * links from the base URL. m_link is the joined folder link with a trailing slash, so directLink()
 * only needs to append the file name.
 */
#include "connectors/ssh/QVSSHLandingPage.h"

#include "connectors/ssh/QVSSHTransport.h"
#include "upload/landing/LandingPageBuilder.h"
#include "upload/naming/RemoteNaming.h"

QVSSHLandingPage::QVSSHLandingPage(const UploadValues &values, const QString &baseUrl)
    : m_values(values),
      m_baseUrl(baseUrl),
      m_folderName(RemoteNaming::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename))),
      m_link(QVSSHTransport::joinLink(baseUrl, m_folderName))
{
    // joinLink may return the link without a final slash. Adding it here lets directLink() just
    // append the name.
    if (!m_link.endsWith(QLatin1Char('/')))
        m_link += QLatin1Char('/');
}

QString QVSSHLandingPage::directLink() const
{
    return m_link + m_values.remoteFileName();
}

QString QVSSHLandingPage::fill(const QString &page) const
{
    const QString fileName = m_values.remoteFileName();
    // The preview link keeps the base URL exactly as the connection has it.
    const QString previewUrl = m_baseUrl + QLatin1Char('/') + m_folderName + QLatin1Char('/') + fileName;
    return LandingPageBuilder::fill(page, m_values, {fileName, fileName, previewUrl, m_link},
                                    LandingPageBuilder::Order::PreviewFirst);
}
