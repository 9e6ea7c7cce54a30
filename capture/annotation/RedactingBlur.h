#pragma once

#include <QImage>
#include <QRect>

// The blur of the annotation editor's blur regions. A plain box blur is a linear map that can be inverted, which
// would give back the text a user meant to hide; so the region is first reduced to blocks as large as the blur's
// window, each of its mean colour moved by secret noise, and only then box-blurred over the pixels of the region
// alone, sampled clamp-to-edge, so the result is opaque right up to the region's edge.
// The noise is drawn from a key of this process and the blocks' colours: the same region of the same picture
// looks the same on the screen and in the upload, and nobody without the key can take the noise out again.
class RedactingBlur
{
public:
    static constexpr int radius = 25;

    // The region of the image, blurred; an opaque image of the region's size (the region is clipped to the image).
    static QImage blurred(const QImage &image, const QRect &region);
    // Blurs the region of the image in place.
    static void apply(QImage &image, const QRect &region);
};
