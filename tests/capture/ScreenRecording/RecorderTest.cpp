/*
 * Drives the screen recorder through its window, area overlay and tray menu against a real X
 * server, and checks the movies it uploads with ffprobe and ffmpeg. RecorderTest.InsideXvfb starts
 * Xvfb and reruns the Recorder tests inside it; outside, every Recorder test skips. Each test
 * starts with a frameless window stepping 40 pixels across the screen every 40 ms and a fresh
 * controller; tests that loop over cases replace the controller after each case. Lengths are
 * judged against a Timeline from the test's own clock, with allowances for grab, stop and
 * loaded-machine latency.
 */
#include "capture/CaptureSettings.h"
#include "capture/ScreenRecording/QVScreenCapture.h"
#include "capture/ScreenRecording/QVScreenRecordWindowController.h"
#include "capture/ScreenRecording/QVScreenRecordingWindow.h"
#include "capture/ScreenRecording/RecordingStrings.h"
#include "platform/screen/AreaSelectionOverlay.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/capture/ScreenRecording/FakeFfmpeg.h"
#include "tests/capture/ScreenRecording/LogLines.h"
#include "tests/capture/ScreenRecording/MediaFiles.h"
#include "tests/support/BuildTree.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDisplay.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

#include <xcb/xcb.h>

// Real recordings of a real X server: this suite starts Xvfb and runs the Recorder tests of this program again
// inside it, on the xcb platform, with a window moving about the screen.
namespace {

// The size Xvfb is started at, so a whole-display recording has this size.
const QSize screenSize(1280, 720);
// Passed to the inner run and looked for by isInside, which tells the two runs apart.
const char *const marker = "FERRYWING_RECORDING_XVFB";
// Two minutes for a recording to be converted and uploaded.
constexpr int conversionLimitMs = 120000;
// What the screen grab adds to a frame of the result: a change is seen at the next grab.
constexpr double grabFrame = 1.0 / 30;
// From the stop to the encoder's last frame on a loaded machine: the "q" travels through the event loop and a pipe.
constexpr double stopLatency = 0.3;
// How late a loaded machine may grab the screen after a change, and then stamp the frame once the grab has returned:
// the picture shows the change that much later than the test's clock had it.
constexpr double lateGrab = 0.15;

// Seconds on the test's clock at the moments a recording's length is measured between.
struct Timeline
{
    double clicked = 0;     // the record button
    double firstBytes = 0;  // the movie's first bytes: its first frame came before
    double stopped = 0;     // the stop, from the recording's tray menu
};

// Adds to CaptureFixture a window moving across the screen, a clock to time recordings against,
// and helpers that find the overlay, the recording files and their folders.
class Recorder : public CaptureFixture
{
protected:
    static void SetUpTestSuite()
    {
        CaptureFixture::SetUpTestSuite();
        // Sends the log to the test folder once for the suite, so LogLines::contain sees lines
        // from every test.
        LogLines::setUp();
    }

    void SetUp() override
    {
        // Outside Xvfb every Recorder test skips; InsideXvfb runs them there instead.
        if (!VirtualDisplay::isInside(marker))
            GTEST_SKIP() << "runs inside the Xvfb of RecorderTest.InsideXvfb";
        CaptureFixture::SetUp();
        // Clears the stored recording options so each test starts from defaults and can check what
        // a run stores.
        UserDefaults::standard().remove(CaptureSettings::screenRecordingDefaults.key);
        m_mover.setStyleSheet("background: #2a7");
        // Bypassing the window manager places and moves the window exactly where told, with no
        // frame to change what is grabbed.
        m_mover.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        m_mover.setGeometry(0, 150, 160, 120);
        m_mover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_mover));
        m_clock.start();
        // A 40-pixel step every 40 ms changes the picture about 25 times a second.
        m_moving.setInterval(40);
        QObject::connect(&m_moving, &QTimer::timeout, &m_mover, [this] { step(); });
        m_moving.start();
    }

    void TearDown() override
    {
        // Destroys the controller, and the recording it holds, before the fixture's own teardown;
        // the 50 ms wait lets queued events run.
        m_controller.reset();
        QTest::qWait(50);
        CaptureFixture::TearDown();
    }

    static QList<AreaSelectionOverlay *> overlays()
    {
        QList<AreaSelectionOverlay *> found;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // Only visible overlays count, so a hidden one left over does not make the selection
            // look open.
            if (auto *overlay = qobject_cast<AreaSelectionOverlay *>(window); overlay && overlay->isVisible())
                found << overlay;
        }
        return found;
    }

    static QStringList recordingFiles()
    {
        return QDir(FileLocations::applicationSupportDirectory()).entryList({"Screen-Recording-*"}, QDir::Files);
    }

    static QStringList folders()
    {
        // Hidden folders included, so a recording's working folder is seen however it is named;
        // tests expect none once a recording ends.
        return QDir(FileLocations::applicationSupportDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // The movies being recorded or kept, in the application-support folder and the folders in it.
    static QStringList movies()
    {
        QStringList found;
        // Looks in subfolders too, where a movie is written while it is recorded.
        QDirIterator movie(FileLocations::applicationSupportDirectory(), {"Screen-Recording-*.mov"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (movie.hasNext())
            found << movie.next();
        return found;
    }

    static bool movieStarted()
    {
        const QStringList found = movies();
        // Only a file with bytes counts: a movie created empty has not started yet.
        return std::any_of(found.begin(), found.end(), [](const QString &movie) { return QFileInfo(movie).size() > 0; });
    }

    double now() const { return double(m_clock.nsecsElapsed()) / 1e9; }

    // The move's time is when the X server has it: a loaded machine keeps a request waiting, and the screen shows
    // the window where it was until then.
    void step()
    {
        // The modulo wraps the window back to the left so it stays on screen: from x 1080, 1080 +
        // 40 = 1120 and 1120 % (1280 - 160) = 0.
        m_mover.move((m_mover.x() + 40) % (screenSize.width() - m_mover.width()), m_mover.y());
        xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        // A round trip to the server: the GetInputFocus reply comes only after the move request
        // sent before it has been handled, so m_lastMove is set once the server has the move. The
        // reply itself is not needed and is freed.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        m_lastMove = now();
    }

    QVScreenCapture *recording() const { return m_controller->recording(); }
    QVScreenRecordingWindow *window() const { return m_controller->window(); }

    // Opens the window and chooses an area by dragging, or the whole display by a click.
    void openAndSelect(std::optional<QRect> area = std::nullopt)
    {
        m_controller->showWindow();
        // showWindow opens the area overlay; mouse events are sent only once it is visible and
        // exposed.
        ASSERT_TRUE(waitFor([] { return !overlays().isEmpty(); }));
        AreaSelectionOverlay *overlay = overlays().first();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
        if (area) {
            // Press, moves and release make a drag from the area's top left to one past its bottom
            // right: from (100, 100) to (500, 400) chooses 400 by 300.
            QTest::mousePress(overlay, Qt::LeftButton, {}, area->topLeft());
            QTest::mouseMove(overlay, area->center());
            QTest::mouseMove(overlay, area->topLeft() + QPoint(area->width(), area->height()));
            QTest::mouseRelease(overlay, Qt::LeftButton, {}, area->topLeft() + QPoint(area->width(), area->height()));
        } else {
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(640, 360));
        }
        // Lets the choice take effect before the test goes on.
        QTest::qWait(100);
    }

    // Counts from the movie's first bytes: a loaded machine can take a while to start ffmpeg. Between them and the
    // stop, during: what the screen does.
    Timeline record(double seconds, const std::function<void(double)> &during = {})
    {
        Timeline timeline;
        timeline.clicked = now();
        window()->toggleRecordingButton()->click();
        EXPECT_TRUE(recording()->isRecording());
        // Up to 30 seconds for ffmpeg to start and write.
        EXPECT_TRUE(waitFor([] { return movieStarted(); }, 30000));
        timeline.firstBytes = now();
        // Polls every 5 ms so during sees times close to real ones, while the mover's timer keeps
        // running.
        while (now() < timeline.firstBytes + seconds) {
            if (during)
                during(now() - timeline.firstBytes);
            QTest::qWait(5);
        }
        EXPECT_NE(recording()->statusItem(), nullptr);
        timeline.stopped = now();
        // The first action of the recording's tray menu stops it; the second cancels.
        recording()->recordingMenu()->actions().at(0)->trigger();
        return timeline;
    }

    void saveScreen(const QString &name) const
    {
        QDir().mkpath(BuildTree::testOutput("recording"));
        const QString path = (BuildTree::testOutput("recording") + "/%1.png").arg(name);
        // grabWindow(0) grabs the whole screen as the X server shows it.
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    QStringList alertMessages() const
    {
        QStringList messages;
        for (const AlertRequest &alert : alerts())
            messages << alert.message;
        return messages;
    }

    // Made anew whenever a test needs a fresh recorder; TearDown destroys it first.
    std::unique_ptr<QVScreenRecordWindowController> m_controller = std::make_unique<QVScreenRecordWindowController>();
    QWidget m_mover;
    QTimer m_moving;
    QElapsedTimer m_clock;
    double m_lastMove = 0;  // when m_mover last moved, on the test's clock
};


TEST(RecorderTest, InsideXvfb)
{
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    for (const char *tool : {"Xvfb", "ffmpeg", "ffprobe"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.start(screenSize));
    // Runs the nine Recorder tests inside, within ten minutes.
    EXPECT_TRUE(display.runsTestsInside("Recorder.*", marker, 9, 600000));
}

TEST_F(Recorder, WholeDisplayIsUploadedAsMpeg4Recording)
{
    openAndSelect();
    EXPECT_TRUE(overlays().isEmpty());
    // An empty crop rectangle means the whole display.
    EXPECT_EQ(recording()->cropRect(), QRect());
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    // For a whole-display recording the window sits in the top right corner of the available area.
    EXPECT_EQ(window()->geometry().topRight(), visible.topRight());
    record(3);
    ASSERT_TRUE(waitFor([] { return transport().finished() >= 1; }, conversionLimitMs));
    flushMainThread();

    ASSERT_EQ(transport().items().size(), 1);
    const SentItem sent = transport().items().first();
    EXPECT_TRUE(sent.recording);
    EXPECT_FALSE(sent.screenshot);
    // The name holds a four-digit year and five two-digit fields, as in
    // Screen-Recording-YYYY-MM-DD-hh-mm-ss.mp4.
    EXPECT_TRUE(QRegularExpression("/Screen-Recording-\\d{4}(-\\d\\d){5}\\.mp4$").match(sent.path).hasMatch())
        << sent.path.toStdString();
    const MediaInfo info = MediaFiles::probe(sent.path);
    EXPECT_EQ(info.streams, QStringList{"video h264"});
    EXPECT_EQ(info.size, screenSize);
    EXPECT_EQ(info.pixelFormat, "yuv420p");
    EXPECT_GE(info.duration, 2.5);
    // Stopped when asked, not at a time-out; a loaded machine adds a second or two to the three asked for.
    EXPECT_LE(info.duration, 6.0);
    // Only the result stays in the folder; the .mov it was made from is gone.
    EXPECT_EQ(recordingFiles(), QStringList{QFileInfo(sent.path).fileName()});
    // The controller has let go of its window after the upload.
    EXPECT_EQ(m_controller->window(), nullptr);
    EXPECT_TRUE(LogLines::contain("Converting to: " + sent.path));
    const QVariantMap stored = UserDefaults::standard().object(CaptureSettings::screenRecordingDefaults.key).toMap();
    EXPECT_EQ(stored.value(RecordingStrings::mouseCursor), QVariant(true));
}

TEST_F(Recorder, ChosenAreaIsRecordedAtItsSizeWithoutAFailingMicrophone)
{
    // A sound server address that can't be reached makes adding the microphone fail; the recording
    // must go on without sound.
    const ScopedEnvironment noSoundServer("PULSE_SERVER", "unix:/nonexistent/pulse");
    openAndSelect(QRect(100, 100, 400, 300));
    EXPECT_EQ(recording()->cropRect(), QRect(100, 100, 400, 300));
    // Placed just below the chosen area: 405 is 5 below its bottom at 100 + 300, and 98 is 2 left
    // of its edge.
    EXPECT_EQ(window()->pos(), QPoint(98, 405));
    ASSERT_EQ(overlays().size(), 1);
    // The overlay stays up to mark the area but lets input through.
    EXPECT_TRUE(overlays().first()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    saveScreen("area-selected");
    window()->recordMicrophone()->click();
    record(2);
    ASSERT_TRUE(waitFor([] { return transport().finished() >= 1; }, conversionLimitMs));
    const MediaInfo info = MediaFiles::probe(transport().items().first().path);
    EXPECT_EQ(info.size, QSize(400, 300));
    // Video alone: no audio stream from the failed microphone.
    EXPECT_EQ(info.streams, QStringList{"video h264"});
    EXPECT_TRUE(LogLines::contain("Failed to add microphone: "));
}

TEST_F(Recorder, GifRecordingIsUploadedAsAnimatedGif)
{
    openAndSelect(QRect(0, 100, 640, 360));
    window()->convertToGIF()->click();
    record(2);
    ASSERT_TRUE(waitFor([] { return transport().finished() >= 1; }, conversionLimitMs));
    flushMainThread();
    const SentItem sent = transport().items().first();
    EXPECT_TRUE(sent.recording);
    EXPECT_TRUE(sent.path.endsWith(".gif"));
    // The sent bytes begin with the GIF89a header and probe finds more than one frame, so the GIF
    // is animated.
    EXPECT_TRUE(sent.bytes.startsWith("GIF89a"));
    EXPECT_GT(MediaFiles::probe(sent.path).frames, 1);
    EXPECT_EQ(recordingFiles(), QStringList{QFileInfo(sent.path).fileName()});
}

TEST_F(Recorder, CancelAndCloseLeaveNoFileAndUploadNothing)
{
    // Three ways to end a recording with no result; each must delete the movie and its folder,
    // upload nothing and raise no alert.
    const struct
    {
        const char *what;
        std::function<void()> end;
    } cases[] = {
        {"cancel", [this] { recording()->recordingMenu()->actions().at(1)->trigger(); }},
        // Without a tray, or with the window hidden by a whole-screen recording: the command shows the window again.
        {"cancel in the window",
         [this] {
             m_controller->showWindow();
             ASSERT_TRUE(window()->isVisible());
             EXPECT_FALSE(window()->selectionButton()->isVisible());
             saveScreen("recording-window-while-recording");
             window()->cancelRecordingButton()->click();
         }},
        {"close", [this] { window()->close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openAndSelect();
        window()->toggleRecordingButton()->click();
        ASSERT_TRUE(waitFor([] { return movieStarted(); }, 30000));
        ASSERT_EQ(movies().size(), 1);
        c.end();
        EXPECT_TRUE(waitFor([] { return movies().isEmpty() && folders().isEmpty(); }));
        // One second more to catch files or uploads that come late.
        QTest::qWait(1000);
        EXPECT_TRUE(recordingFiles().isEmpty());
        EXPECT_TRUE(folders().isEmpty());
        EXPECT_TRUE(transport().items().isEmpty());
        EXPECT_TRUE(alerts().isEmpty());
        // If the controller still holds the recording, its tray item must be gone.
        if (m_controller->recording()) {
            EXPECT_EQ(m_controller->recording()->statusItem(), nullptr);
        }
        m_controller = std::make_unique<QVScreenRecordWindowController>();
    }
}

TEST_F(Recorder, EscapeBeforeAnyClickClosesWindowAndRecorder)
{
    m_controller->showWindow();
    ASSERT_TRUE(waitFor([] { return !overlays().isEmpty(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlays().first()));
    saveScreen("area-selection");
    QTest::keyClick(overlays().first(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([] { return overlays().isEmpty(); }));
    EXPECT_EQ(m_controller->window(), nullptr);
    EXPECT_EQ(m_controller->recording(), nullptr);
    EXPECT_TRUE(recordingFiles().isEmpty());
}

// Each case puts a fake ffmpeg on PATH, records a small area for about 1.5 s, and checks the one
// alert it must raise and which files remain.
TEST_F(Recorder, FfmpegFailuresGiveTheirAlertsAndNeverHang)
{
    // movieKept holds only when a GIF conversion fails outright; every other case leaves no .mov.
    const struct
    {
        const char *what;
        FakeFfmpeg::Mode mode;
        bool gif;
        QString alert;
        bool movieKept;
    } cases[] = {
        {"recording fails", FakeFfmpeg::Mode::FailRecording, false, RecordingStrings::recordingFailed, false},
        {"no ffmpeg", FakeFfmpeg::Mode::Missing, false, RecordingStrings::ffmpegNotInstalled, false},
        {"MPEG-4 fails", FakeFfmpeg::Mode::FailConversion, false, RecordingStrings::mpeg4Failed, false},
        {"GIF fails", FakeFfmpeg::Mode::FailConversion, true, RecordingStrings::gifFailed, true},
        {"GIF exits 0 without a file", FakeFfmpeg::Mode::ConvertNothing, true,
         "Ferrywing was unable to convert the screen recording to a GIF", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the support folder so files from the case before don't count.
        QDir(FileLocations::applicationSupportDirectory()).removeRecursively();
        UserDefaults::standard().remove(CaptureSettings::screenRecordingDefaults.key);
        clearAlerts();
        const FakeFfmpeg fake(c.mode);
        openAndSelect(QRect(100, 100, 200, 150));
        if (c.gif)
            window()->convertToGIF()->click();
        window()->toggleRecordingButton()->click();
        // 1.5 s for the recording to start or fail; one still running is then stopped so its
        // conversion runs.
        QTest::qWait(1500);
        if (recording() && recording()->isRecording())
            window()->toggleRecordingButton()->click();
        ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }, conversionLimitMs));
        EXPECT_EQ(alertMessages(), QStringList{c.alert});
        // recordingFiles lists only the top folder, so a .mov there is one kept after the run.
        EXPECT_EQ(recordingFiles().filter(".mov").size(), c.movieKept ? 1 : 0) << recordingFiles().join(' ').toStdString();
        EXPECT_TRUE(recordingFiles().filter(QRegularExpression("\\.(mp4|gif)$")).isEmpty());
        EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
        EXPECT_TRUE(transport().items().isEmpty());
        if (m_controller->window()) {
            EXPECT_TRUE(window()->toggleRecordingButton()->isEnabled());
            EXPECT_FALSE(window()->progress()->isVisible());
        }
        if (c.mode == FakeFfmpeg::Mode::Missing) {
            EXPECT_TRUE(alerts().first().informativeText.contains("sudo apt install ffmpeg"));
        }
        if (c.alert == RecordingStrings::recordingFailed || c.mode == FakeFfmpeg::Mode::Missing) {
            // Back to ready: no running time, the options free again.
            ASSERT_NE(m_controller->window(), nullptr);
            EXPECT_FALSE(recording()->isRecording());
            EXPECT_FALSE(window()->secondsLabel()->isVisible());
            EXPECT_TRUE(window()->recordHQ()->isEnabled());
            EXPECT_TRUE(window()->recordMicrophone()->isEnabled());
            EXPECT_TRUE(window()->convertToGIF()->isEnabled());
            EXPECT_TRUE(window()->selectionButton()->isEnabled());
        }
        m_controller = std::make_unique<QVScreenRecordWindowController>();
    }
    // Checked once after all cases: some case must have logged it.
    EXPECT_TRUE(LogLines::contain("Error while performing task: "));
}

TEST_F(Recorder, GifBoxTurnsTheOtherOptionsOffAndChecksForFfmpeg)
{
    openAndSelect();
    QCheckBox *gif = window()->convertToGIF();
    // High quality and microphone both on, then GIF turns them off; turning high quality on again
    // turns GIF off.
    window()->recordHQ()->click();
    window()->recordMicrophone()->click();
    gif->click();
    EXPECT_TRUE(gif->isChecked());
    EXPECT_FALSE(window()->recordHQ()->isChecked());
    EXPECT_FALSE(window()->recordMicrophone()->isChecked());
    window()->recordHQ()->click();
    EXPECT_FALSE(gif->isChecked());
    gif->click();
    // Two clicks with ffmpeg present leave GIF off and raise no alert.
    gif->click();
    EXPECT_FALSE(gif->isChecked());
    EXPECT_TRUE(alerts().isEmpty());
    {
        // With PATH pointing nowhere the GIF box finds no ffmpeg, stays unchecked and alerts; PATH
        // comes back when the block ends.
        const ScopedEnvironment noFfmpeg("PATH", "/nonexistent");
        gif->click();
    }
    EXPECT_FALSE(gif->isChecked());
    EXPECT_EQ(alertMessages(), QStringList{RecordingStrings::ffmpegNotInstalled});
    EXPECT_EQ(alerts().first().buttons, (QStringList{"Close", "Learn more..."}));
}

TEST_F(Recorder, LastsAsLongAsItWasRecordedStillOrNot)
{
    enum class Motion { None, AtStart, AtEnd };
    const struct
    {
        const char *what;
        Motion motion;
        bool gif;
    } cases[] = {
        {"still, MPEG-4", Motion::None, false},
        {"moving only at the start, MPEG-4", Motion::AtStart, false},
        {"moving only at the end, MPEG-4", Motion::AtEnd, false},
        {"still, GIF", Motion::None, true},
        {"moving only at the start, GIF", Motion::AtStart, true},
        {"moving only at the end, GIF", Motion::AtEnd, true},
    };
    // Each movie is four seconds, with 1.5 s of movement at its start or end, or none.
    constexpr double seconds = 4;
    constexpr double moving = 1.5;
    int uploads = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The mover stands still unless the case starts it.
        m_moving.stop();
        // The mover's whole way and nothing else that changes: not the recording window below, nor the tray
        // icon's own window at the top left.
        openAndSelect(QRect(0, 100, 1280, 400));
        if (c.gif)
            window()->convertToGIF()->click();
        if (c.motion == Motion::AtStart)
            m_moving.start();
        double firstMove = 0;
        // For AtEnd, the first step is taken by hand at 2.5 s so firstMove is when the server had
        // it; the timer then goes on.
        const Timeline timeline = record(seconds, [&](double elapsed) {
            if (c.motion == Motion::AtStart && elapsed >= moving)
                m_moving.stop();
            if (c.motion == Motion::AtEnd && elapsed >= seconds - moving && !m_moving.isActive()) {
                step();
                firstMove = m_lastMove;
                m_moving.start();
            }
        });
        m_moving.stop();
        // uploads counts the earlier cases, so each case waits for its own upload.
        ASSERT_TRUE(waitFor([uploads] { return transport().finished() > uploads; }, conversionLimitMs));
        ++uploads;
        flushMainThread();

        const QString path = transport().items().last().path;
        // A frame of the result, and the grab after a change that first shows it.
        const double frame = (c.gif ? 1.0 / 15 : 1.0 / 30) + grabFrame;
        const double duration = MediaFiles::probe(path).duration;
        const QList<StillStretch> stills = MediaFiles::stillStretches(path);
        std::printf("%s: %.3f s from the first bytes to the stop, %.3f s long\n", c.what,
                    timeline.stopped - timeline.firstBytes, duration);
        // The first frame was grabbed before the movie's first bytes, and ffmpeg started after the click.
        EXPECT_GE(duration, timeline.stopped - timeline.firstBytes - frame);
        // Nothing before the click can be in the movie, and the stop may take stopLatency to reach
        // the encoder. With the click at 0.2 s, first bytes at 1.0 s and the stop at 5.0 s, an
        // MPEG-4 movie must last between 4.0 - 2/30 = 3.933 and 4.8 + 0.3 = 5.1 s.
        EXPECT_LE(duration, timeline.stopped - timeline.clicked + stopLatency);
        ASSERT_FALSE(stills.isEmpty());
        if (c.motion == Motion::None) {
            // A movie that never changes is one still stretch from the start.
            EXPECT_EQ(stills.size(), 1);
            EXPECT_EQ(stills.first().start, 0);
        } else if (c.motion == Motion::AtStart) {
            // The window's last place shows from the grab after its last move to the end.
            const double shown = duration - stills.last().start;
            // The lower bound allows a frame and a late grab; the upper allows the stop's latency.
            EXPECT_GE(shown, timeline.stopped - m_lastMove - frame - lateGrab);
            EXPECT_LE(shown, timeline.stopped - m_lastMove + stopLatency);
        } else {
            EXPECT_EQ(stills.first().start, 0);
            // Movement begins where the first still stretch ends, and from there to the end should
            // match the stop less firstMove.
            const double moved = duration - stills.first().end;
            EXPECT_GE(moved, timeline.stopped - firstMove - frame - lateGrab);
            EXPECT_LE(moved, timeline.stopped - firstMove + stopLatency);
        }
        m_controller = std::make_unique<QVScreenRecordWindowController>();
    }
}

TEST_F(Recorder, IsMadeInAPrivateFolderAndWritesThroughNoPlantedLink)
{
    // A fixed clock makes the movie's name known ahead, so links can be put where its files will
    // go.
    Clock::setNowForTesting([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
    const QString support = FileLocations::applicationSupportDirectory();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("notes.txt");
    TestFiles::write(target, "not to be written");
    // The names ffmpeg once wrote under while converting, next to the results.
    const QStringList planted{"Screen-Recording-2026-01-02-03-04-05.part.mp4",
                              "Screen-Recording-2026-01-02-03-04-05.part.gif"};
    for (const QString &name : planted)
        ASSERT_TRUE(QFile::link(target, support + name));
    // The GIF's own name: the result takes the place of the link.
    ASSERT_TRUE(QFile::link(target, support + "Screen-Recording-2026-01-02-03-04-05.gif"));
    const struct
    {
        const char *what;
        bool gif;
    } cases[] = {{"MPEG-4", false}, {"GIF", true}};
    int uploads = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openAndSelect(QRect(100, 100, 320, 240));
        if (c.gif)
            window()->convertToGIF()->click();
        window()->toggleRecordingButton()->click();
        ASSERT_TRUE(waitFor([] { return movieStarted(); }, 30000));
        // The movie's working folder must sit directly in the support folder, be a real folder and
        // not a link, and be open to its owner alone.
        const QFileInfo folder(QFileInfo(movies().first()).path());
        EXPECT_EQ(QDir(folder.filePath() + "/..").canonicalPath(), QDir(support).canonicalPath());
        struct stat status = {};
        ASSERT_EQ(lstat(QFile::encodeName(folder.filePath()).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // Mode 0700: read, write and search for the owner, nothing for group or others.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        QTest::qWait(1000);
        recording()->recordingMenu()->actions().at(0)->trigger();
        ASSERT_TRUE(waitFor([uploads] { return transport().finished() > uploads; }, conversionLimitMs));
        ++uploads;
        flushMainThread();

        const SentItem sent = transport().items().last();
        // QFileInfo::path has no trailing slash, while support ends in one.
        EXPECT_EQ(QFileInfo(sent.path).path() + "/", support);
        // The result replaced the link at the GIF's name rather than writing through it, so the
        // target file keeps its text.
        EXPECT_FALSE(QFileInfo(sent.path).isSymLink());
        EXPECT_EQ(MediaFiles::probe(sent.path).size, QSize(320, 240));
        EXPECT_EQ(MediaFiles::head(target, 100), "not to be written");
        EXPECT_TRUE(folders().isEmpty()) << folders().join(' ').toStdString();
        m_controller = std::make_unique<QVScreenRecordWindowController>();
    }
    // The other planted links are left as they were.
    for (const QString &name : planted)
        EXPECT_TRUE(QFileInfo(support + name).isSymLink()) << name.toStdString();
}

}  // namespace
