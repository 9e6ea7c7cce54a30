/*
 * Zips a folder into an archive at the given destination. The reason ZipWriter returns decides
 * success: an empty reason means success.
 */
#include "upload/items/FolderArchive.h"

#include "platform/base/Log.h"
#include "platform/files/ZipWriter.h"

bool FolderArchive::zipTo(const QString &folder, const QString &destination)
{
    if (destination.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("ZIP: No destination given"));
        return false;
    }
    // The folder is the only source; the empty second list adds no extra entries.
    const QString reason = ZipWriter::write({folder}, {}, destination);
    if (!reason.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("[ZIP]: Error %1").arg(reason));
        return false;
    }
    FW_LOG_INFO(QStringLiteral("[ZIP]: Created %1").arg(destination));
    return true;
}
