#pragma once

#include <QImage>
#include <QRect>

// The blur of the annotation editor's blur regions: a box blur over the pixels of the region alone, sampled
// clamp-to-edge, so the result is opaque right up to the region's edge and nothing of the original shows through.
// Note that a blur hides detail but is no cryptographic redaction.
class BoxBlur
{
public:
    static constexpr int radius = 25;

    // The region of the image, blurred; an opaque image of the region's size (the region is clipped to the image).
    static QImage blurred(const QImage &image, const QRect &region);
    // Blurs the region of the image in place.
    static void apply(QImage &image, const QRect &region);
};
