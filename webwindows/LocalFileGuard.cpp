#include "webwindows/LocalFileGuard.h"

#include <QDir>
#include <QFileInfo>

void LocalFileGuard::allow(const QString &folder)
{
    if (!folder.isEmpty())
        m_folders << QDir(folder).canonicalPath() + QLatin1Char('/');
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    if (!url.isLocalFile())
        return;
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    for (const QString &folder : m_folders) {
        if (!path.isEmpty() && path.startsWith(folder))
            return;
    }
    info.block(true);
}
