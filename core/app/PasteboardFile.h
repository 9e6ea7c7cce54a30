#pragma once

#include <QByteArray>
#include <QString>

class UploadStarter;

// Images and texts taken from the clipboard or a service are uploaded from a file of their own:
// "pb-" and ten random characters in the application-support folder.
class PasteboardFile
{
public:
    enum class Write { Direct, Atomic };

    // Writes the bytes and logs where; the path is returned even when writing failed, as the upload is tried anyway.
    static QString write(const QByteArray &contents, const QString &extension, Write mode, UploadStarter &starter);
};
