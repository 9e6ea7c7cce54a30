/*
 * Writes text that other programs hand in to a file through PasteboardFile and starts its upload;
 * an empty path from that write means nothing is uploaded.
 */
#include "core/app/QVServicesProvider.h"

#include "core/app/PasteboardFile.h"
#include "core/app/UploadStarter.h"

QVServicesProvider::QVServicesProvider(UploadStarter &uploads) : m_uploads(uploads)
{
}

void QVServicesProvider::uploadTextFromServicesMenu(const QString &text)
{
    if (text.isEmpty())
        return;
    const QString path = PasteboardFile::write(text.toUtf8(), QStringLiteral("txt"), m_uploads);
    if (!path.isEmpty())
        m_uploads.upload(UploadStarter::Item(path));
}
