#pragma once

#include <QImage>
#include <QSize>

#include <optional>

// "screenshot_downscale": captures from a high-resolution screen are made smaller before they are saved.
class ScreenshotDownscale
{
public:
    enum class Purpose { Upload, Annotate };

    // The size for a picture taken on a screen of that scale factor, or nullopt when it stays as it is.
    // Upload: halved above 1.0. Annotate: a third above 2.0, halved above 1.0.
    static std::optional<QSize> targetSize(QSize size, qreal screenScale, Purpose purpose);

    // Applies targetSize() when the setting is on.
    static QImage apply(const QImage &image, qreal screenScale, Purpose purpose);
};
