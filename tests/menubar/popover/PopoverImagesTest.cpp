/*
 * Checks that PopoverImages icons draw their art unchanged when enabled. When disabled, they must
 * keep the same size and device pixel ratio, with the art's strongest alpha cut to about 35
 * percent. Three sizes and scales are covered.
 */
#include "menubar/popover/PopoverImages.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

int strongestAlpha(const QPixmap &pixmap)
{
    // Converting to ARGB32 makes qAlpha read a real alpha channel whatever format the pixmap had.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
    }
    return strongest;
}

}

// The header bar's art is white: a disabled button must show it faded, an enabled one as drawn, at any scale.
TEST(PopoverImages, IconsShowTheArtAndFadeItWhenDisabled)
{
    struct Case {
        const char *name;
        int side;
        qreal scale;
    };
    for (const Case &c : {Case{"close", 16, 1.0}, Case{"menu", 20, 2.0}, Case{"note", 40, 1.5}}) {
        SCOPED_TRACE(c.name);
        const QIcon icon = PopoverImages::icon(QString::fromLatin1(c.name));
        const QSize size(c.side, c.side);
        const QPixmap art = QIcon(PopoverImages::path(QString::fromLatin1(c.name))).pixmap(size, c.scale);
        const QPixmap enabled = icon.pixmap(size, c.scale, QIcon::Normal);
        const QPixmap disabled = icon.pixmap(size, c.scale, QIcon::Disabled);

        EXPECT_EQ(enabled.toImage(), art.toImage());
        EXPECT_EQ(disabled.size(), art.size());
        EXPECT_EQ(disabled.devicePixelRatio(), c.scale);
        ASSERT_EQ(strongestAlpha(art), 255);
        // With 255 in the art, the disabled maximum must be 0.35 × 255 ≈ 89, give or take 2.
        EXPECT_NEAR(strongestAlpha(disabled), 0.35 * 255, 2);
    }
}
