#include "capture/CaptureSettings.h"
#include "capture/ScreenshotDownscale.h"
#include "core/SecureDefaults.h"
#include "tests/capture/CaptureFixture.h"

namespace {

using Purpose = ScreenshotDownscale::Purpose;

class ScreenshotDownscaleTest : public CaptureFixture
{
};


TEST_F(ScreenshotDownscaleTest, SizeFollowsScreenScaleAndPurpose)
{
    struct Case
    {
        qreal scale;
        Purpose purpose;
        QSize expected;
    };
    const QSize size(1200, 900);
    const QList<Case> cases = {
        {1.0, Purpose::Upload, size},          {1.0, Purpose::Annotate, size},
        {1.5, Purpose::Upload, {600, 450}},    {2.0, Purpose::Upload, {600, 450}},
        {2.0, Purpose::Annotate, {600, 450}},  {3.0, Purpose::Upload, {600, 450}},
        {3.0, Purpose::Annotate, {400, 300}},
    };
    SecureDefaults::shared().setValue(CaptureSettings::screenshotDownscale, true);
    const QImage image = pattern(size);
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("scale %1, annotate %2").arg(c.scale).arg(c.purpose == Purpose::Annotate).toStdString());
        EXPECT_EQ(ScreenshotDownscale::targetSize(size, c.scale, c.purpose).value_or(size), c.expected);
        EXPECT_EQ(ScreenshotDownscale::apply(image, c.scale, c.purpose).size(), c.expected);
    }
}

TEST_F(ScreenshotDownscaleTest, NothingIsScaledWhenSettingIsOff)
{
    const QImage image = pattern(QSize(120, 90));
    for (const Purpose purpose : {Purpose::Upload, Purpose::Annotate})
        EXPECT_EQ(ScreenshotDownscale::apply(image, 3.0, purpose), image);
}

}  // namespace
