/*
 * drawRectFor computes the centred, letterboxed rectangle. scaledProportionally paints the image
 * into that rectangle on a transparent premultiplied canvas of the target size, with smooth
 * filtering.
 */
#include "platform/desktop/ImageScaling.h"

#include <QPainter>

#include <algorithm>

QImage ImageScaling::scaledProportionally(const QImage &image, QSize target)
{
    if (image.isNull())
        return image;
    QImage scaled(target, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawRectFor(image.size(), target), image);
    return scaled;
}

QRectF ImageScaling::drawRectFor(QSize source, QSize target)
{
    const float targetWidth = static_cast<float>(target.width());
    const float targetHeight = static_cast<float>(target.height());
    if (source == target)
        return QRectF(0, 0, targetWidth, targetHeight);
    const float width = static_cast<float>(source.width());
    const float height = static_cast<float>(source.height());
    const float widthFactor = targetWidth / width;
    const float heightFactor = targetHeight / height;
    // For a 200×100 source in a 100×100 target the factors are 0.5 and 1, so scale 0.5 gives
    // 100×50, and the short axis is centred: y = (100 − 50) / 2 = 25.
    const float scale = std::min(widthFactor, heightFactor);
    const float drawnWidth = width * scale;
    const float drawnHeight = height * scale;
    float x = 0;
    float y = 0;
    // Equal factors leave both offsets at zero, because the drawn size then fills the target.
    if (widthFactor < heightFactor)
        y = (targetHeight - drawnHeight) * 0.5f;
    else if (widthFactor > heightFactor)
        x = (targetWidth - drawnWidth) * 0.5f;
    return QRectF(x, y, drawnWidth, drawnHeight);
}
