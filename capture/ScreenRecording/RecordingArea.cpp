/*
 * Turns a selection in logical pixels into the device-pixel rectangle a recording reads, clipped
 * to the screen, rounded inwards and trimmed to even sizes.
 */
#include "capture/ScreenRecording/RecordingArea.h"

#include <cmath>

namespace {

int even(int size)
{
    // Clears the lowest bit: 1081 becomes 1080.
    return size & ~1;
}

}

QRect RecordingArea::devicePixels(const QRect &screen, qreal devicePixelRatio, const QRect &crop)
{
    const QRect local = crop.isEmpty() ? QRect(QPoint(0, 0), screen.size()) : crop & QRect(QPoint(0, 0), screen.size());
    // Near edges round up and far edges down, so the result stays inside the selection: at ratio
    // 1.5, x 3 width 101 gives 5 to 156, width 151, trimmed to 150.
    const int left = int(std::ceil(local.x() * devicePixelRatio));
    const int top = int(std::ceil(local.y() * devicePixelRatio));
    const int right = int(std::floor((local.x() + local.width()) * devicePixelRatio));
    const int bottom = int(std::floor((local.y() + local.height()) * devicePixelRatio));
    // Offset by the screen's own origin in the same device pixels.
    const QPoint origin = screenPixels(screen, devicePixelRatio).topLeft();
    return QRect(origin + QPoint(left, top), QSize(even(std::max(right - left, 0)), even(std::max(bottom - top, 0))));
}

QRect RecordingArea::screenPixels(const QRect &screen, qreal devicePixelRatio)
{
    return QRect(QPoint(qRound(screen.x() * devicePixelRatio), qRound(screen.y() * devicePixelRatio)),
                 QSize(qRound(screen.width() * devicePixelRatio), qRound(screen.height() * devicePixelRatio)));
}
