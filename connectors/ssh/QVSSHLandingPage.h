#pragma once

#include "upload/UploadValues.h"

#include <QString>

// The landing page of an SSH upload: the folder it lives in next to the connection's other uploads, its links,
// and the placeholders whose values depend on where the page lies on the server. The page addresses its file by
// the file's name, relative to itself.
class QVSSHLandingPage
{
public:
    QVSSHLandingPage(const UploadValues &values, const QString &baseUrl);

    // The folder's name: the item's name without extension, prepared like a remote name.
    const QString &folderName() const { return m_folderName; }
    // The page's link, always ending in "/".
    const QString &link() const { return m_link; }
    // The file's link inside the page's folder.
    QString directLink() const;

    // Fills the template; the page addresses its file relative to itself, and the preview goes in before the links.
    QString fill(const QString &page) const;

private:
    UploadValues m_values;
    QString m_baseUrl;
    QString m_folderName;
    QString m_link;
};
