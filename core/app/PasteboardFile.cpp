/*
 * Saves clipboard bytes to a file named "pb-", ten random characters from the upload starter and
 * the given extension, in the application-support folder, so that they can be uploaded like any
 * other file.
 */
#include "core/app/PasteboardFile.h"

#include "core/app/UploadStarter.h"
#include "platform/base/Log.h"
#include "platform/desktop/UserNotifications.h"
#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"

namespace {

constexpr int randomPartLength = 10;

}

QString PasteboardFile::write(const QByteArray &contents, const QString &extension, UploadStarter &starter)
{
    // Joined with no separator added: "png" gives "<directory>pb-<ten characters>.png".
    const QString path = QStringLiteral("%1pb-%2.%3")
                             .arg(FileLocations::applicationSupportDirectory(), starter.randomName(randomPartLength), extension);
    QString error;
    if (!PrivateFiles::write(path, contents, &error)) {
        FW_LOG_ERROR(QStringLiteral("The clipboard's contents could not be written to %1: %2").arg(path, error));
        UserNotifications::deliver(QStringLiteral("Error"),
                                   QStringLiteral("Your clipboard could not be saved for the upload (%1) - not uploading "
                                                  "anything.").arg(error));
        // Logged and shown to the user; callers take the empty path as a stop.
        return {};
    }
    FW_LOG_INFO(QStringLiteral("Written temp file to %1").arg(path));
    return path;
}
