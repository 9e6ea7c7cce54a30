/*
 * Converts preview images in both directions for history sync. encode shrinks a local thumbnail to
 * the fixed preview width and returns it as Base64 JPEG text. writePulled turns received Base64
 * text back into a PNG file on disk. The two share no state, and pulled input is bounded twice: by
 * text length before decoding, and by an allocation limit while decoding.
 */
#include "core/sync/SyncPreview.h"

#include "platform/base/Log.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// Megabytes a pulled preview may take once decoded; a 92-point preview needs far less.
constexpr int decodeLimitMegabytes = 16;

}

QString SyncPreview::encode(const QString &thumbnailPath)
{
    const QImage image(thumbnailPath);
    if (image.isNull() || image.width() <= 0)
        return {};
    // Height keeps the aspect ratio at the fixed width: a 400×300 image gives 300 * 92 / 400 = 69.
    // A very wide image can round to 0, which qMax on the next line lifts to 1.
    const int height = static_cast<int>(static_cast<float>(image.height()) * width / static_cast<float>(image.width()));
    const QImage scaled = image.scaled(width, qMax(height, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The JPEG is written at quality 50; a failed save yields empty text, the same result as a
    // missing image.
    if (!scaled.save(&buffer, "JPEG", 50))
        return {};
    return QString::fromLatin1(jpeg.toBase64());
}

bool SyncPreview::writePulled(const QString &base64, const QString &path)
{
    if (base64.size() > maximumPayloadLength) {
        FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: preview image of %1 bytes refused").arg(base64.size()));
        return false;
    }
    QByteArray data = QByteArray::fromBase64(base64.toLatin1());
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "JPEG");
    // The limit is in megabytes, so an image whose decoded buffer would exceed 16 MB makes read
    // fail with an error instead of allocating.
    reader.setAllocationLimit(decodeLimitMegabytes);
    const QImage image = reader.read();
    if (image.isNull()) {
        FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: preview image not stored: %1").arg(reader.errorString()));
        return false;
    }
    if (!image.save(path, "PNG")) {
        FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: preview image could not be written to %1").arg(path));
        return false;
    }
    return true;
}
