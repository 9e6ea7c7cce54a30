#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

// Fits an image into a target size, keeping its proportions, centred on a transparent background.
class ImageScaling
{
public:
    // A null image is returned as it is.
    static QImage scaledProportionally(const QImage &image, QSize target);
    // Where a source of that size is drawn inside the target.
    static QRectF drawRectFor(QSize source, QSize target);
};
