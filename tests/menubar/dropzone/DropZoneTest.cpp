/*
 * Tests DropZone: the static rectangle for each stored zone position and size, and the zone
 * window's life on a ChooserFixture with the zone on at position 7, size 1. The window shows an
 * eighth of a second after a file drag starts and hides at mouse up. It is reused with new
 * settings on the next drag and released ten seconds after its last hiding. A release over the
 * zone keeps it until a drop, a leave or a timeout. TimerOrder orders each check against the
 * zone's own timers. Drops go through the same DropRoutine as the status icon, where Ctrl asks
 * through the chooser and Alt sets omitLandingPage.
 */
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "menubar/dropzone/DropZone.h"
#include "platform/plist/UserDefaults.h"
#include "tests/menubar/chooser/ChooserFixture.h"
#include "tests/support/MainThread.h"
#include "tests/support/TimerOrder.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace {

// Upper bound for each wait on the zone or the main thread.
constexpr int waitLimitMs = 5000;

struct RectCase
{
    // Values as stored under "zonePosition" and "zoneSize".
    qint64 position;
    qint64 size;
    QRect expected;
};

class ZoneRectTest : public testing::TestWithParam<RectCase>
{
};

// A screen of 1440 x 900 with a 24-pixel panel at the top.
TEST_P(ZoneRectTest, PlacesTheZoneInsideTheAvailableArea)
{
    // Within an area starting at y 24 and 876 high, a 250-long side zone at the middle gets y = 24
    // + (876 − 250) / 2 = 337, and a 650-long top zone gets x = (1440 − 650) / 2 = 395. Side zones
    // sit at x −10 or 1440 − 38 = 1402, and a bottom one ends 50 pixels above the area's bottom
    // (900 − 250 − 50 = 600).
    EXPECT_EQ(DropZone::draggingWindowRectWithZonePosition(GetParam().position, GetParam().size,
                                                           QRect(0, 24, 1440, 876)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ZoneRectTest,
    testing::Values(RectCase{0, 0, {-10, 24, 48, 250}}, RectCase{1, 0, {-10, 337, 48, 250}},
                    RectCase{2, 0, {-10, 600, 48, 250}}, RectCase{3, 0, {1402, 24, 48, 250}},
                    RectCase{4, 1, {1402, 137, 48, 650}}, RectCase{5, 0, {1402, 600, 48, 250}},
                    RectCase{6, 0, {2, 24, 250, 48}}, RectCase{7, 1, {395, 24, 650, 48}},
                    RectCase{8, 0, {1188, 24, 250, 48}}, RectCase{8, 1, {788, 24, 650, 48}},
                    // Any other value: position 0's place, and horizontal above 5.
                    RectCase{12, 0, {-10, 24, 250, 48}}, RectCase{-1, 1, {-10, 24, 48, 650}}));

TEST(ZoneRectOffsetScreenTest, FollowsTheAvailableAreaOfAScreenRightOfAnother)
{
    // The rectangle moves with the area's origin: x = 1920 + 1280 − 38 = 3162 and y = 1000 − 250 −
    // 50 = 700.
    EXPECT_EQ(DropZone::draggingWindowRectWithZonePosition(5, 0, QRect(1920, 0, 1280, 1000)),
              QRect(3162, 700, 48, 250));
}

class DropZoneTest : public ChooserFixture
{
protected:
    void SetUp() override
    {
        // The fixture's settings and connections come first; the zone settings are then written to
        // the plain user defaults.
        ChooserFixture::SetUp();
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setObject("zone", true);
        defaults.setObject("zonePosition", qlonglong(7));
        defaults.setObject("zoneSize", qlonglong(1));
        // The middle of the screen, where no zone goes.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    }

    // False when no window exists yet or it has already been released.
    bool zoneShown() const { return m_zone.draggingWindow() && m_zone.draggingWindow()->isVisible(); }

    QRect expectedRect() const
    {
        // The same rectangle as the stored position 7 and size 1, computed for the primary
        // screen's available area.
        return DropZone::draggingWindowRectWithZonePosition(7, 1, QGuiApplication::primaryScreen()->availableGeometry());
    }

    // What the dragging program sends to the zone at its drop.
    void drop(QMimeData &data, Qt::KeyboardModifiers modifiers)
    {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(m_zone.draggingWindow(), &enter);
        // The enter must be accepted before the drop is sent, as a real drag delivers no drop to a
        // widget that ignored the enter.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(m_zone.draggingWindow(), &drop);
    }

    DropZone m_zone{m_drops};
};

TEST_F(DropZoneTest, AFileDragShowsTheZoneAfterAnEighthOfASecondUntilMouseUp)
{
    m_zone.dragStarted(true);
    // At 60 ms nothing may show yet; afterwards the zone must appear within the wait limit.
    EXPECT_TRUE(TimerOrder::checkAt(60, [&] { return !zoneShown(); })) << "shown before an eighth of a second";
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoneShown(); }, waitLimitMs));
    EXPECT_EQ(m_zone.draggingWindow()->geometry(), expectedRect());
    // The cursor is in the middle of the screen, not over the zone, so mouse up hides it at once.
    m_zone.mouseUp();
    EXPECT_FALSE(zoneShown());
}

TEST_F(DropZoneTest, NoZoneForAQuickReleaseANonFileDragOrWithTheZoneOff)
{
    // Each check comes after the zone's eighth of a second, when it would have shown.
    m_zone.dragStarted(true);
    // The release comes at 100 ms, before the 125 ms delay runs out.
    EXPECT_TRUE(TimerOrder::checkAt(100, [&] {
        m_zone.mouseUp();
        return true;
    }));
    ASSERT_TRUE(TimerOrder::waitPast(250));
    EXPECT_FALSE(zoneShown()) << "released within 0.125 s";

    // Mouse up ends the drag, so each dragStarted after it is a new drag.
    m_zone.dragStarted(false);
    m_zone.dragStarted(true);
    ASSERT_TRUE(TimerOrder::waitPast(250));
    EXPECT_FALSE(zoneShown()) << "a drag is judged once, when it starts";
    m_zone.mouseUp();

    // The zone setting is read when a drag starts.
    UserDefaults::standard().setObject("zone", false);
    m_zone.dragStarted(true);
    ASSERT_TRUE(TimerOrder::waitPast(250));
    EXPECT_FALSE(zoneShown()) << "zone off";
}

TEST_F(DropZoneTest, TheNextDragFindsTheNewPlaceAndTheSameWindow)
{
    m_zone.dragStarted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoneShown(); }, waitLimitMs));
    const QWidget *first = m_zone.draggingWindow();
    m_zone.mouseUp();
    UserDefaults::standard().setObject("zonePosition", qlonglong(1));
    UserDefaults::standard().setObject("zoneSize", qlonglong(0));
    m_zone.dragStarted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoneShown(); }, waitLimitMs));
    // The window object stays the same while it has not been released, and it is placed by the
    // settings read at this drag.
    EXPECT_EQ(m_zone.draggingWindow(), first);
    EXPECT_EQ(m_zone.draggingWindow()->geometry(),
              DropZone::draggingWindowRectWithZonePosition(1, 0, QGuiApplication::primaryScreen()->availableGeometry()));
    m_zone.mouseUp();
}

// The window goes 10 s after its last hiding, not after an earlier one.
TEST_F(DropZoneTest, TheWindowIsReleasedTenSecondsAfterItsLastHiding)
{
    m_zone.dragStarted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoneShown(); }, waitLimitMs));
    m_zone.mouseUp();
    // Timed against the release's own timer: the second hiding comes before the first one's ten seconds are over,
    // and the look comes after them.
    ASSERT_TRUE(TimerOrder::waitPast(6000));
    m_zone.dragStarted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoneShown(); }, waitLimitMs));
    m_zone.mouseUp();
    EXPECT_TRUE(TimerOrder::checkAt(5000, [&] { return m_zone.draggingWindow() != nullptr; }))
        << "released by the first hiding's timer";
    // The last hiding's ten seconds end within the 5 s already waited plus this 6 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_zone.draggingWindow() == nullptr; }, 6000));
}

enum class DragEnd { Drop, Leave, Nothing };

class ReleaseOverTheZoneTest : public DropZoneTest, public testing::WithParamInterface<DragEnd>
{
};

// X11 tells of the release before the dragging program has made its last move and sent its drop: a zone hidden at
// once is no longer found under the pointer, and the drop never comes.
TEST_P(ReleaseOverTheZoneTest, KeepsTheZoneUntilTheDragHasEnded)
{
    m_zone.dragStarted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoneShown(); }, waitLimitMs));
    // With the pointer over the zone, mouse up does not hide it.
    QCursor::setPos(m_zone.draggingWindow()->geometry().center());
    m_zone.mouseUp();
    EXPECT_TRUE(zoneShown()) << "hidden before the drop could arrive";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/files/first.png")});
    // Through the window, as the platform sends them: the leave goes to the widget the enter found.
    QWindow *window = m_zone.draggingWindow()->windowHandle();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragLeaveEvent leave;
    switch (GetParam()) {
    case DragEnd::Drop:
        drop(data, Qt::NoModifier);
        EXPECT_FALSE(zoneShown());
        // The drop hides the zone at once, and the flush lets the queued upload run.
        MainThread::flush(waitLimitMs);
        EXPECT_EQ(m_uploads.uploads.size(), 1);
        break;
    case DragEnd::Leave:
        QApplication::sendEvent(window, &enter);
        QApplication::sendEvent(window, &leave);
        EXPECT_FALSE(zoneShown());
        break;
    case DragEnd::Nothing:
        // Half the wait for the drop: still there.
        EXPECT_TRUE(TimerOrder::checkAt(500, [&] { return zoneShown(); }));
        // With no drop, the zone hides on its own within the wait limit.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !zoneShown(); }, waitLimitMs)) << "no drop came and it stayed";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ReleaseOverTheZoneTest,
                         testing::Values(DragEnd::Drop, DragEnd::Leave, DragEnd::Nothing),
                         [](const testing::TestParamInfo<DragEnd> &info) {
                             // Gives each case a readable test name.
                             return std::string(info.param == DragEnd::Drop    ? "Drop"
                                                : info.param == DragEnd::Leave ? "Leave"
                                                                               : "Nothing");
                         });

TEST_F(DropZoneTest, WithoutAWayToSeeDragsItSaysSoOnce)
{
    // The offscreen platform has no X11 display.
    testing::internal::CaptureStderr();
    // Both setUpZone and dragStarted could report the missing display, and the line must appear
    // exactly once.
    m_zone.setUpZone();
    m_zone.dragStarted(true);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "Zone: drags in other programs cannot be watched on this desktop";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searches again from just past the first match, so any second copy of the line fails the
    // test.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

struct ZoneDropCase
{
    const char *title;
    Qt::KeyboardModifiers modifiers;
    // Also whether a chooser must open: an empty value means none should.
    QString typed;  // into the chooser, empty when none opens
    QString connectionKey;
    bool omitsLandingPage;
};

void PrintTo(const ZoneDropCase &c, std::ostream *out)
{
    *out << c.title;
}

class ZoneDropTest : public DropZoneTest, public testing::WithParamInterface<ZoneDropCase>
{
};

TEST_P(ZoneDropTest, DropsOnTheZoneUploadAsOnTheStatusIcon)
{
    const ZoneDropCase &c = GetParam();
    // Cleared first so that only the Alt case can leave it set.
    SecureDefaults::shared().setValue(CoreSettings::omitLandingPage, false);
    m_zone.dragStarted(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoneShown(); }, waitLimitMs));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/files/first.png"), QUrl::fromLocalFile("/files/second.png")});
    drop(data, c.modifiers);
    m_zone.mouseUp();
    MainThread::flush(waitLimitMs);
    // Waits until the chooser's presence matches the case: only the Ctrl drop opens one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (m_chooser.window() != nullptr) == !c.typed.isEmpty(); }, waitLimitMs));
    EXPECT_EQ(m_chooser.window() != nullptr, !c.typed.isEmpty());
    if (!c.typed.isEmpty())
        type(c.typed);
    // Of the two dropped files only the first is uploaded; Plain and Alt expect an empty
    // connection key and Ctrl the one typed.
    ASSERT_EQ(m_uploads.uploads.size(), 1);
    EXPECT_EQ(m_uploads.uploads.first().path, "/files/first.png");
    EXPECT_EQ(m_uploads.uploads.first().connectionKey, c.connectionKey);
    EXPECT_EQ(SecureDefaults::shared().value(CoreSettings::omitLandingPage), c.omitsLandingPage);
}

// Alt sets omitLandingPage instead of asking for a connection.
INSTANTIATE_TEST_SUITE_P(Modifiers, ZoneDropTest,
                         testing::Values(ZoneDropCase{"Plain", Qt::NoModifier, {}, {}, false},
                                         ZoneDropCase{"CtrlAsks", Qt::ControlModifier, "2", "key-2", false},
                                         ZoneDropCase{"AltSkipsTheLandingPage", Qt::AltModifier, {}, {}, true}),
                         [](const testing::TestParamInfo<ZoneDropCase> &info) { return std::string(info.param.title); });

}
