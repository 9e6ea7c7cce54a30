/*
 * Tests the ring progress view: the progress arc runs clockwise from twelve o'clock in the
 * progress colour over a background ring, and the value is clamped to 0..1. ring builds a view on
 * a black fill with red progress and a blue background ring. colourAt grabs the view and reads the
 * pixel on the ring's centre line at a given clock angle. Nothing is drawn before the first
 * setProgress, colour changes only show at the next setProgress, and an animated change moves
 * shownProgress from the value on screen while currentProgress jumps to the target.
 */
#include "menubar/popover/PCProgressView.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Three distinct colours, so each pixel shows which part of the drawing covers it.
const QColor fill(Qt::black);
const QColor progressColor(Qt::red);
const QColor backgroundColor(Qt::blue);

// A ring on black, red progress over a blue background ring.
std::unique_ptr<PCProgressView> ring(QSize size)
{
    auto view = std::make_unique<PCProgressView>();
    view->resize(size);
    // Undrawn pixels read as the black fill, including the ring's middle.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, fill);
    view->setPalette(palette);
    view->setProgressLineColor(progressColor);
    view->setBackgroundLineColor(backgroundColor);
    return view;
}

// The colour on the ring's centre line at a clock angle (degrees, clockwise from twelve o'clock).
QColor colourAt(PCProgressView &view, double degrees)
{
    const QRectF circle = view.circleRect();
    const double radius = circle.width() / 2;
    // The sine gives x and the negative cosine gives y because y grows downwards, so 0 degrees is
    // the top and 90 degrees the right.
    const double radians = degrees * M_PI / 180;
    const QPointF point(circle.center().x() + radius * std::sin(radians),
                        circle.center().y() - radius * std::cos(radians));
    // Coordinates are floored to pick the pixel the point falls in.
    return view.grab().toImage().pixelColor(int(std::floor(point.x())), int(std::floor(point.y())));
}

}

TEST(PCProgressView, DrawsTheClampedFractionClockwiseFromTwelve)
{
    struct Case {
        const char *what;
        double progress;
        double stored;
        QList<QColor> quadrants;
    };
    const QColor &p = progressColor;
    const QColor &b = backgroundColor;
    // Probes at 45, 135, 225 and 315 degrees.
    const QList<Case> cases = {
        {"a quarter", 0.25, 0.25, {p, b, b, b}},
        {"three quarters", 0.75, 0.75, {p, p, p, b}},
        {"above one", 1.7, 1.0, {p, p, p, p}},
        {"below zero", -0.2, 0.0, {b, b, b, b}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto view = ring({40, 40});
        view->setProgress(c.progress);
        // Both the stored and the current progress hold the clamped value: 1.7 becomes 1.0 and
        // -0.2 becomes 0.0.
        EXPECT_EQ(view->progress(), c.stored);
        EXPECT_EQ(view->currentProgress(), c.stored);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(colourAt(*view, 45 + 90 * i), c.quadrants[i]) << 45 + 90 * i << " degrees";
        // The centre is never painted, so the ring is an outline.
        EXPECT_EQ(view->grab().toImage().pixelColor(20, 20), fill);
    }
}

TEST(PCProgressView, RadiusIsHalfTheShorterSideLessTheWiderLine)
{
    auto view = ring({40, 30});
    view->setProgress(0.0);
    // Default widths 3 and 6: radius 30 / 2 - 6 = 9 around the centre (20, 15).
    EXPECT_EQ(view->circleRect(), QRectF(11.5, 6.5, 18, 18));
    const QImage image = view->grab().toImage();
    // The top of the circle is at y 6.5, which floors to row 6. It shows the background colour
    // because the progress is 0.
    EXPECT_EQ(image.pixelColor(20, 6), backgroundColor);
    EXPECT_EQ(image.pixelColor(20, 1), fill);
    EXPECT_EQ(image.pixelColor(20, 15), fill);
}

TEST(PCProgressView, NothingIsDrawnBeforeTheFirstProgress)
{
    auto view = ring({40, 40});
    const QImage image = view->grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 6), fill);
    // circleRect stays empty until a progress is set.
    EXPECT_TRUE(view->circleRect().isEmpty());
}

TEST(PCProgressView, StyleChangesShowAtTheNextProgress)
{
    auto view = ring({40, 40});
    view->setProgress(0.5);
    view->setProgressLineColor(Qt::green);
    view->setBackgroundLineColor(Qt::yellow);
    // A plain repaint still uses the old colours.
    view->update();
    EXPECT_EQ(colourAt(*view, 45), progressColor);
    // For 0.5 the arc spans 0 to 180 degrees, so 270 lies on the background part.
    EXPECT_EQ(colourAt(*view, 270), backgroundColor);
    view->setProgress(0.5);
    EXPECT_EQ(colourAt(*view, 45), QColor(Qt::green));
    EXPECT_EQ(colourAt(*view, 270), QColor(Qt::yellow));
}

TEST(PCProgressView, AnimatedChangeMovesOnFromTheValueShown)
{
    auto view = ring({40, 40});
    // Without animation the value shown changes at once.
    view->setProgress(0.2, false);
    EXPECT_EQ(view->shownProgress(), 0.2);

    view->setProgress(0.8, true);
    EXPECT_EQ(view->currentProgress(), 0.8);
    // The target is stored at once, while the value shown starts from the previous 0.2.
    EXPECT_EQ(view->shownProgress(), 0.2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->shownProgress() == 0.8; }, 2000));

    view->setProgress(0.8, true);
    // Animating to the value already shown starts no movement.
    EXPECT_EQ(view->shownProgress(), 0.8);
    // A ring animated from now on ends no earlier than an animation of this one would; the value is watched all along.
    auto other = ring({40, 40});
    other->setProgress(1.0, true);
    bool stayed = true;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // stayed drops to false if the value shown moves at any sampled moment while the other
            // ring animates.
            stayed = stayed && view->shownProgress() == 0.8;
            return other->shownProgress() == 1.0;
        },
        2000));
    EXPECT_TRUE(stayed);
}
