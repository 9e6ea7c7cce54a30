/*
 * Computes the popover's top-left corner by finding which screen edge the anchor's centre is
 * nearest. It puts the popover just past the anchor on the side facing away from that edge,
 * centred across it, then clamps it into the available area.
 */
#include "menubar/status/PopoverPlacement.h"

#include <algorithm>
#include <array>

namespace {

enum class Edge { Top, Bottom, Left, Right };

Edge nearestEdge(const QPoint &point, const QRect &screen)
{
    const std::array<std::pair<int, Edge>, 4> distances = {{
        {point.y() - screen.top(), Edge::Top},
        {screen.bottom() - point.y(), Edge::Bottom},
        {point.x() - screen.left(), Edge::Left},
        {screen.right() - point.x(), Edge::Right},
    }};
    // On a tie the earlier entry wins, in the order Top, Bottom, Left, Right.
    return std::min_element(distances.begin(), distances.end(),
                            [](const auto &a, const auto &b) { return a.first < b.first; })
        ->second;
}

// Start and size along one axis, kept inside [low, high]; the start wins when the popover is larger.
int keepInside(int start, int size, int low, int high)
{
    // Example: low 0, high 1919, size 300, start 1800 gives min(1800, 1620) = 1620, so the right
    // edge lands on 1919.
    return std::max(low, std::min(start, high - size + 1));
}

}

QPoint PopoverPlacement::position(const QRect &anchor, const QRect &screen, const QRect &available, const QSize &popover)
{
    const QPoint centre = anchor.center();
    QPoint position(centre.x() - popover.width() / 2, centre.y() - popover.height() / 2);
    switch (nearestEdge(centre, screen)) {
    case Edge::Top:
        // Example: an anchor at 1000,0 of 22x22 has centre 1010,10, which is nearest the top, so y
        // = 22.
        position.setY(anchor.bottom() + 1);
        break;
    case Edge::Bottom:
        position.setY(anchor.top() - popover.height());
        break;
    case Edge::Left:
        position.setX(anchor.right() + 1);
        break;
    case Edge::Right:
        position.setX(anchor.left() - popover.width());
        break;
    }
    return {keepInside(position.x(), popover.width(), available.left(), available.right()),
            keepInside(position.y(), popover.height(), available.top(), available.bottom())};
}
