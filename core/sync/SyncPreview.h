#pragma once

#include <QString>

// The small preview image that travels with a synchronised upload: a JPEG 92 points wide.
class SyncPreview
{
public:
    static constexpr int width = 92;
    // Pulled previews larger than this (Base64 text) are refused before anything is decoded.
    static constexpr qsizetype maximumPayloadLength = 1024 * 1024;

    // The image at thumbnailPath scaled to the preview width, as Base64 of a JPEG; empty when there is no image.
    static QString encode(const QString &thumbnailPath);
    // Writes a pulled preview to path as PNG. False, with the reason logged, for text that is too large, no
    // image, or an image that would take more memory than a preview needs.
    static bool writePulled(const QString &base64, const QString &path);
};
