/*
 * Checks where PopoverPlacement::position puts a 300 by 400 popover below, above or beside its
 * anchor and inside the available area. Top panel, middle: the anchor's centre x is 499, less 150
 * gives 349, and y is the available top, 24. At the right corner 837 is pulled back to 1000 − 300
 * = 700. Right panel near the bottom: x is 968 − 300 = 668, and y 575 is pulled back to 800 − 400
 * = 400.
 */
#include "menubar/status/PopoverPlacement.h"

#include <QList>

#include <gtest/gtest.h>

TEST(PopoverPlacementTest, OpensAwayFromThePanelEdgeAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize popover(300, 400);
    struct Case {
        const char *what;
        QRect screen;
        QRect anchor;
        QRect available;
        QPoint position;
    };
    const QList<Case> cases = {
        {"top panel, middle", screen, QRect(490, 0, 20, 24), QRect(0, 24, 1000, 776), QPoint(349, 24)},
        {"top panel, right corner", screen, QRect(976, 0, 24, 24), QRect(0, 24, 1000, 776), QPoint(700, 24)},
        {"top panel, left corner", screen, QRect(0, 0, 24, 24), QRect(0, 24, 1000, 776), QPoint(0, 24)},
        {"bottom panel", screen, QRect(900, 776, 24, 24), QRect(0, 0, 1000, 776), QPoint(700, 376)},
        {"left panel", screen, QRect(0, 500, 32, 32), QRect(32, 0, 968, 800), QPoint(32, 315)},
        {"right panel near the bottom", screen, QRect(968, 760, 32, 32), QRect(0, 0, 968, 800), QPoint(668, 400)},
        {"panel that reserves no space", screen, QRect(976, 0, 24, 24), QRect(0, 0, 1000, 800), QPoint(700, 24)},
        {"second screen to the right", QRect(1000, 0, 1000, 800), QRect(1900, 0, 24, 24), QRect(1000, 24, 1000, 776),
         QPoint(1700, 24)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PopoverPlacement::position(c.anchor, c.screen, c.available, popover), c.position) << c.what;
}
