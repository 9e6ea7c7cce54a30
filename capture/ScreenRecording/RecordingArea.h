#pragma once

#include <QRect>

// The part of the X screen that a recording takes, in device pixels: the chosen area clipped to its screen, with
// its edges moved inwards to whole pixels and even sizes, which H.264 in yuv420p needs. The selection's border,
// drawn just outside the area, never enters it.
class RecordingArea
{
public:
    // screen: the screen's geometry (logical pixels); crop: relative to the screen, empty for the whole screen.
    static QRect devicePixels(const QRect &screen, qreal devicePixelRatio, const QRect &crop);
    // The whole screen in the same pixels, as its picture is.
    static QRect screenPixels(const QRect &screen, qreal devicePixelRatio);
};
