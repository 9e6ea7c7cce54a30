#pragma once

#include <QImage>
#include <QString>

// Preview images of uploaded items. Each call blocks (decoding, a PDF renderer or ffmpeg): never on the main thread.
class ThumbnailRenderer
{
public:
    static constexpr int imageWidth = 460;

    // The image scaled to 460 pixels wide; null when the file is not a valid image.
    static QImage scaledImage(const QString &path);
    // The first page at its natural size (72 dpi); null when it cannot be read.
    static QImage pdfFirstPage(const QString &path);
    // The frame at 1/60 s at the movie's full size, rotated as the movie says; null when ffmpeg cannot read it.
    static QImage movieFrame(const QString &path);
};
