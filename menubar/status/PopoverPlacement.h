#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the popover opens next to the status icon: on the side away from the panel edge the icon sits at
// (top, bottom, left or right), centred on the icon and kept inside the screen's available area.
class PopoverPlacement
{
public:
    static QPoint position(const QRect &anchor, const QRect &screen, const QRect &available, const QSize &popover);
};
