/*
 * Shrinks captures from high-resolution screens when "screenshot_downscale" is on. apply() checks
 * the setting, asks targetSize() for a size and leaves the scaling to ImageScaling; when the
 * setting is off, the picture is returned untouched and nothing is logged.
 */
#include "capture/ScreenshotDownscale.h"

#include "capture/CaptureSettings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/ImageScaling.h"
#include "platform/base/Log.h"

namespace {

QString number(qreal value)
{
    return QString::number(value, 'f', 6);
}

}

// Example: a 3000x2000 capture at scale 3.0 becomes 1000x667 for annotation, because toSize rounds
// 666.67, and 1500x1000 for upload. At exactly 2.0, annotation only halves.
std::optional<QSize> ScreenshotDownscale::targetSize(QSize size, qreal screenScale, Purpose purpose)
{
    if (purpose == Purpose::Annotate && screenScale > 2.0)
        return (QSizeF(size) / 3.0).toSize();
    if (screenScale > 1.0)
        return (QSizeF(size) * 0.5).toSize();
    return std::nullopt;
}

QImage ScreenshotDownscale::apply(const QImage &image, qreal screenScale, Purpose purpose)
{
    if (!SecureDefaults::shared().value(CaptureSettings::screenshotDownscale))
        return image;
    if (purpose == Purpose::Annotate)
        FW_LOG_INFO(QStringLiteral("Downscaling for %1").arg(number(screenScale)));
    const std::optional<QSize> target = targetSize(image.size(), screenScale, purpose);
    if (!target)
        return image;
    FW_LOG_INFO(QStringLiteral("Downscaling screenshot from screen with screenScale: %1 to size: %2x%3")
                    .arg(number(screenScale), number(target->width()), number(target->height())));
    return ImageScaling::scaledProportionally(image, *target);
}
