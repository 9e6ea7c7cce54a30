#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVariantMap>

// The picture of an upload: its stored thumbnail, or else an icon for its file type ("zip" for a folder), or else
// the blank document. Thumbnails are read when first asked for and kept in Qt's bounded pixmap cache.
class UploadIcon
{
public:
    // The medium thumbnail's path in the application-support folder; empty without an identifier.
    static QString thumbnailPath(const QVariantMap &record);
    // "zip" for a folder, else the lower-case extension of the original file name.
    static QString iconName(const QVariantMap &record);
    // The thumbnail when its file reads as an image, else the icon, scaled to fit size.
    static QPixmap pixmap(const QVariantMap &record, QSize size);
    // One of the named images ("hourglass", "failedUpload", ...) or the file-type icon of a name; "_blank" when
    // there is none.
    static QPixmap icon(const QString &name, QSize size);
};
