/*
 * Decides for each request of a page whether it loads: local files only inside allowed folders,
 * and other addresses freely until blockRemote(), after which only data URLs pass.
 */
#include "webwindows/LocalFileGuard.h"

#include <QDir>
#include <QFileInfo>

void LocalFileGuard::allow(const QString &folder)
{
    // Stored canonical with a trailing slash, so an allowed "/a/b" does not also admit "/a/bc".
    if (!folder.isEmpty())
        m_folders << QDir(folder).canonicalPath() + QLatin1Char('/');
}

void LocalFileGuard::blockRemote()
{
    m_blockRemote = true;
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile()) {
        if (m_blockRemote && url.scheme() != QLatin1String("data"))
            info.block(true);
        return;
    }
    // A file that does not exist gives an empty canonical path, which matches no folder and is
    // blocked.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    for (const QString &folder : m_folders) {
        if (!path.isEmpty() && path.startsWith(folder))
            return;
    }
    info.block(true);
}
