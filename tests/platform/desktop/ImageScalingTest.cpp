/*
 * Checks ImageScaling. drawRectFor fits a source size inside a target, keeping its proportions and
 * centring it, enlarging small sources too. scaledProportionally draws the image into that
 * rectangle on a canvas of the target size, leaves the rest transparent, and returns a null image
 * unchanged.
 */
#include "platform/desktop/ImageScaling.h"

#include <gtest/gtest.h>

namespace {

struct ScalingCase
{
    QSize source;
    QSize target;
    QRectF drawn;
};

class ImageScalingTest : public testing::TestWithParam<ScalingCase>
{
};


TEST_P(ImageScalingTest, DrawsCentredKeepingProportions)
{
    EXPECT_EQ(ImageScaling::drawRectFor(GetParam().source, GetParam().target), GetParam().drawn);
}

// For example, 400×200 into 100×100 scales by 0.25 to 100×50, centred with (100−50)/2 = 25 above.
// 50×50 into 200×100 doubles to 100×100, with 50 on the left. The 3×1 case expects offsets
// carrying the computation's rounding rather than exact thirds.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageScalingTest,
                         testing::Values(ScalingCase{{400, 200}, {100, 100}, {0, 25, 100, 50}},
                                         ScalingCase{{200, 400}, {100, 100}, {25, 0, 50, 100}},
                                         ScalingCase{{100, 100}, {100, 100}, {0, 0, 100, 100}},
                                         ScalingCase{{50, 50}, {200, 100}, {50, 0, 100, 100}},
                                         ScalingCase{{30, 60}, {90, 180}, {0, 0, 90, 180}},
                                         ScalingCase{
                                             {3, 1}, {10, 10}, {0, 3.3333334922790527, 10, 3.3333332538604736}}));

TEST(ImageScaling, FillsOutsideTheDrawingWithTransparency)
{
    QImage wide(400, 200, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const QImage scaled = ImageScaling::scaledProportionally(wide, {100, 100});
    ASSERT_EQ(scaled.size(), QSize(100, 100));
    // Rows 10 and 90 lie in the 25-pixel bands above and below the 50-pixel-high drawing, so they
    // stay transparent, while row 26 at the left edge is just inside it.
    EXPECT_EQ(scaled.pixelColor(50, 10).alpha(), 0);
    EXPECT_EQ(scaled.pixelColor(50, 90).alpha(), 0);
    EXPECT_EQ(scaled.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(scaled.pixelColor(0, 26), QColor(Qt::red));
}

TEST(ImageScaling, NullImageIsReturnedAsItIs)
{
    EXPECT_TRUE(ImageScaling::scaledProportionally(QImage(), {100, 100}).isNull());
}

}  // namespace
