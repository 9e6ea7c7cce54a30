#pragma once

#include <QRect>

#include <optional>

// Where the recording window goes once an area is chosen: just below the area, else just above it, else back to
// where it was before the first selection. All rectangles in global logical pixels.
class RecordingWindowPlacement
{
public:
    // area: empty for the whole display; original: empty when none was saved. No value: the window stays.
    static std::optional<QRect> place(const QRect &area, const QRect &window, const QRect &visible,
                                      const QRect &original);
};
