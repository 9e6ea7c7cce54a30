/*
 * Table-driven checks of four pieces of screen recording: the short elapsed-time text, where the
 * recording window goes around the chosen area, how a crop becomes an even device-pixel rectangle
 * on its screen, and how stored recording options are read back. The first three call static
 * functions with fixed inputs and compare them against literal results. The options tests write
 * both user-defaults keys, call RecordingOptions::load and check the booleans it gives. Their
 * fixture wipes those keys before and after each test, so nothing left in the process's defaults
 * decides an outcome.
 */
#include "capture/CaptureSettings.h"
#include "capture/ScreenRecording/ElapsedText.h"
#include "capture/ScreenRecording/RecordingArea.h"
#include "capture/ScreenRecording/RecordingOptions.h"
#include "capture/ScreenRecording/RecordingWindowPlacement.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/QtPrinters.h"

#include <QVariantMap>
#include <gtest/gtest.h>

#include <optional>

TEST(ElapsedText, IsTheTruncatedShortFormOfTheLargestFittingUnit)
{
    constexpr qint64 minute = 60;
    // Each row sits on one side of a unit boundary, such as 1439 and 1440 minutes for hours to
    // days. The 90 s row shows the text is truncated (1m) rather than rounded up.
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {0, "0s"},
        {59, "59s"},
        {60, "1m"},
        {90, "1m"},
        {3599, "59m"},
        {3600, "1h"},
        {1439 * minute, "23h"},
        {1440 * minute, "1d"},
        {8 * 1440 * minute, "1w"},
        {44639 * minute, "4w"},
        {44640 * minute, "1mo"},
        {525959 * minute, "12mo"},
        {525960 * minute, "1yr"},
        {600000 * minute, "1yr"},
        {2 * 525600 * minute, "2yr"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ElapsedText::shortForm(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(RecordingWindowPlacement, GoesBelowThenAboveTheAreaElseBackToItsFormerFrame)
{
    // The window starts at the top right of a 1280x720 visible frame and is 420 wide and 44 high;
    // its former frame here is that same rectangle.
    const QRect visible(0, 0, 1280, 720);
    const QRect window(860, 0, 420, 44);
    const QRect original(860, 0, 420, 44);
    // Traced from the rows: with room below, the frame sits 5 under the area's bottom (100 + 300 +
    // 5 = 405) and 2 left of its left edge (98). Near the bottom, below would end at 749, past
    // 720, so the frame goes 5 above the top, at 551. An area at x 0 would put the window at -2,
    // off the visible frame, so the former frame is kept; with no former frame the result is
    // empty.
    const struct
    {
        const char *what;
        QRect area;
        QRect original;
        std::optional<QRect> frame;
    } cases[] = {
        {"room below", QRect(100, 100, 400, 300), original, QRect(98, 405, 420, 44)},
        {"near the bottom", QRect(100, 600, 400, 100), original, QRect(98, 600 - 44 - 5, 420, 44)},
        {"room neither below nor above", QRect(100, 20, 400, 680), original, original},
        {"too far left for either", QRect(0, 100, 400, 300), original, original},
        {"whole display", QRect(), original, original},
        {"whole display, no former frame", QRect(), QRect(), std::nullopt},
        {"no room, no former frame", QRect(100, 20, 400, 680), QRect(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecordingWindowPlacement::place(c.area, window, visible, c.original), c.frame);
    }
}

TEST(RecordingArea, IsClippedToItsScreenInWholeEvenDevicePixels)
{
    // Rows trace the rules: widths and heights drop to even (401 to 400, 1281x801 to 1280x800),
    // and an area past the edge is cut there (1000 + 500 becomes 280 wide, up to 1280). The crop
    // is relative to its screen, so x 10 on a screen at 1280 becomes 1290. The ratio scales
    // everything, 50 at 2 to 100, and at 1.5 the crop (1,1,11,11) lands on (2,2,16,16). An empty
    // crop means the whole screen.
    const struct
    {
        const char *what;
        QRect screen;
        qreal ratio;
        QRect crop;
        QRect pixels;
    } cases[] = {
        {"an area", QRect(0, 0, 1280, 720), 1, QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
        {"whole screen", QRect(0, 0, 1280, 720), 1, QRect(), QRect(0, 0, 1280, 720)},
        {"odd sizes shrink", QRect(0, 0, 1280, 720), 1, QRect(101, 101, 401, 301), QRect(101, 101, 400, 300)},
        {"odd screen", QRect(0, 0, 1281, 801), 1, QRect(), QRect(0, 0, 1280, 800)},
        {"past the screen's edge", QRect(0, 0, 1280, 720), 1, QRect(1000, 600, 500, 300), QRect(1000, 600, 280, 120)},
        {"second screen", QRect(1280, 0, 1024, 768), 1, QRect(10, 20, 100, 50), QRect(1290, 20, 100, 50)},
        {"scaled twice", QRect(0, 0, 640, 360), 2, QRect(50, 50, 200, 150), QRect(100, 100, 400, 300)},
        {"scaled one and a half", QRect(0, 0, 800, 600), 1.5, QRect(1, 1, 11, 11), QRect(2, 2, 16, 16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecordingArea::devicePixels(c.screen, c.ratio, c.crop), c.pixels);
    }
}

namespace {

class RecordingOptionsTest : public testing::Test
{
protected:
    // Clearing on both sides means a value one test leaves behind cannot reach the next, and one
    // already present cannot reach this one.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        UserDefaults::standard().remove(CaptureSettings::screenRecordingDefaults.key);
        UserDefaults::standard().remove(CaptureSettings::showMouseClicks.key);
    }
};


TEST_F(RecordingOptionsTest, StoredOptionsAreReadWithGifExcludingHighQualityAndSound)
{
    // With nothing stored, the cursor is on and everything else off. GIF wins over high quality
    // and microphone, which both read as off when it is set, and any non-zero hqVideo, such as 2,
    // counts as on. The separate showMouseClicks setting turns clicks on even over a stored false.
    const struct
    {
        const char *what;
        QVariant stored;
        bool showClicks;
        bool cursor, clicks, microphone, hq, gif;
    } cases[] = {
        {"none stored", {}, false, true, false, false, false, false},
        {"GIF and HQ", QVariantMap{{"gifImage", 1}, {"hqVideo", 1}}, false, true, false, false, false, true},
        {"GIF and microphone", QVariantMap{{"gifImage", 1}, {"microphoneAudio", 1}}, false, true, false, false, false,
         true},
        {"HQ and microphone", QVariantMap{{"hqVideo", 2}, {"microphoneAudio", 1}}, false, true, false, true, true,
         false},
        {"no cursor", QVariantMap{{"mouseCursor", false}}, false, false, false, false, false, false},
        {"clicks forced on", QVariantMap{{"mouseClicks", false}}, true, true, true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are written in every row, with an empty QVariant standing for no
        // showMouseClicks setting, so a row never inherits the previous row's values.
        UserDefaults::standard().setObject(CaptureSettings::screenRecordingDefaults.key, c.stored);
        UserDefaults::standard().setObject(CaptureSettings::showMouseClicks.key,
                                           c.showClicks ? QVariant(true) : QVariant());
        const RecordingOptions options = RecordingOptions::load();
        EXPECT_EQ(options.mouseCursor, c.cursor);
        EXPECT_EQ(options.mouseClicks, c.clicks);
        EXPECT_EQ(options.microphoneAudio, c.microphone);
        EXPECT_EQ(options.hqVideo, c.hq);
        EXPECT_EQ(options.gifImage, c.gif);
    }
}

TEST_F(RecordingOptionsTest, ClicksForcedOnOnceStayOnAfterTheSettingIsGone)
{
    // Once load has applied the forced setting, store writes it into the options map, so removing
    // the setting afterwards still leaves clicks on. The map also shows gifImage stored as the
    // integer 0, not as a bool.
    UserDefaults::standard().setObject(CaptureSettings::showMouseClicks.key, true);
    RecordingOptions::load().store();
    UserDefaults::standard().remove(CaptureSettings::showMouseClicks.key);
    EXPECT_TRUE(RecordingOptions::load().mouseClicks);
    const QVariantMap stored = UserDefaults::standard().object(CaptureSettings::screenRecordingDefaults.key).toMap();
    EXPECT_EQ(stored.value("mouseClicks"), QVariant(true));
    EXPECT_EQ(stored.value("gifImage"), QVariant(qint64(0)));
}

}  // namespace
