/*
 * Turns a history record into a picture: the thumbnail file named after its identifier when it
 * exists and decodes, or else an icon picked by a name. pixmap() tries the thumbnail first and
 * falls back to icon(iconName()) when the file is missing or will not decode. icon() looks for the
 * popover's own image of that name, then the desktop theme's icon for the extension's MIME type,
 * then the blank image. Decoded thumbnails go into QPixmapCache keyed by path and size, so one
 * file asked for at two sizes makes two entries.
 */
#include "menubar/history/UploadIcon.h"

#include "menubar/popover/PopoverImages.h"
#include "platform/files/FileLocations.h"
#include "upload/UploadStrings.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPixmapCache>

namespace {

// Gives, for example, "/support/t.png@64x48"; the size is part of the key because each size is
// decoded separately.
QString cacheKey(const QString &source, QSize size)
{
    return QStringLiteral("%1@%2x%3").arg(source).arg(size.width()).arg(size.height());
}

QPixmap thumbnail(const QString &path, QSize size)
{
    const QString key = cacheKey(path, size);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QImageReader reader(path);
    const QSize original = reader.size();
    // The reader scales while decoding, keeping proportions: a 400x200 image asked for at 64x64
    // comes out 64x32. When the reader cannot tell the size, the image is read at full size.
    if (original.isValid())
        reader.setScaledSize(original.scaled(size, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    // A failed read is not cached, so it is tried again on the next call.
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// The desktop's icon for the file type, found by the extension alone.
QIcon fileTypeIcon(const QString &extension)
{
    if (extension.isEmpty())
        return {};
    // The made-up file name lets the database match on the extension alone, without opening any
    // file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                          QMimeDatabase::MatchExtension);
    // The default type means that no type matched the extension.
    if (type.isDefault())
        return {};
    // When the theme lacks the type's own icon, the generic icon for its family is used.
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
}

}

QString UploadIcon::thumbnailPath(const QVariantMap &record)
{
    const QString identifier = record.value(UploadStrings::identifier).toString();
    if (identifier.isEmpty())
        return {};
    return UploadStrings::thumbnailFormat.arg(FileLocations::applicationSupportDirectory(), identifier);
}

QString UploadIcon::iconName(const QVariantMap &record)
{
    if (record.value(UploadStrings::isDirectory).toBool())
        return QStringLiteral("zip");
    // "Photo.JPG" gives "jpg". A name without a suffix gives an empty text, and icon() draws that
    // as "_blank".
    return QFileInfo(record.value(UploadStrings::originalFilename).toString()).suffix().toLower();
}

QPixmap UploadIcon::pixmap(const QVariantMap &record, QSize size)
{
    const QString path = thumbnailPath(record);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const QPixmap image = thumbnail(path, size);
        if (!image.isNull())
            return image;
    }
    return icon(iconName(record), size);
}

QPixmap UploadIcon::icon(const QString &name, QSize size)
{
    static const QStringList ownImages = {QStringLiteral("zip"), QStringLiteral("hourglass"),
                                          QStringLiteral("failedUpload"), QStringLiteral("_blank")};
    // These names are checked before the type lookup, so "zip" draws the popover's image and not
    // the theme's icon for zip files.
    if (ownImages.contains(name))
        return PopoverImages::pixmap(name, size);
    const QIcon typeIcon = fileTypeIcon(name);
    if (!typeIcon.isNull())
        return typeIcon.pixmap(size);
    return PopoverImages::pixmap(QStringLiteral("_blank"), size);
}
