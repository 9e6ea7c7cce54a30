#pragma once

#include <QByteArray>
#include <QString>

class UploadStarter;

// Images and texts taken from the clipboard or a service are uploaded from a file of their own:
// "pb-" and ten random characters in the application-support folder.
class PasteboardFile
{
public:
    // Writes the bytes and logs where; empty when they could not be written whole (a full disk), which the user is
    // told: a cut file would be uploaded as if it were the clipboard.
    static QString write(const QByteArray &contents, const QString &extension, UploadStarter &starter);
};
