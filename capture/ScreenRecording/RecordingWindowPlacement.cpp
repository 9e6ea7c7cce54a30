/*
 * Picks where the control window goes for a chosen area: just below it, else just above it, else
 * back at its original frame, else no place at all.
 */
#include "capture/ScreenRecording/RecordingWindowPlacement.h"

namespace {

constexpr int leftShift = 2;
constexpr int gap = 5;

}

std::optional<QRect> RecordingWindowPlacement::place(const QRect &area, const QRect &window, const QRect &visible,
                                                     const QRect &original)
{
    if (!area.isEmpty()) {
        // Shifted 2 px left and 5 px clear of the area: an area at (100,200), 400 by 300, puts the
        // window at (98,505) if it fits the visible rectangle.
        const int x = area.x() - leftShift;
        const QRect below(QPoint(x, area.y() + area.height() + gap), window.size());
        if (visible.contains(below))
            return below;
        const QRect above(QPoint(x, area.y() - window.height() - gap), window.size());
        if (visible.contains(above))
            return above;
    }
    // A null original means there is no frame to restore.
    if (!original.isNull())
        return original;
    return std::nullopt;
}
