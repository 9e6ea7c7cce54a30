#include "capture/CaptureSettings.h"
#include "capture/ScreenshotCommands.h"
#include "core/SecureDefaults.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/support/VirtualDisplay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

// The screen captures run against a real X server: this suite starts Xvfb and runs the OnX11 tests of this
// program again inside it, on the xcb platform, with a known picture on the screen.
namespace {

const QSize screenSize(640, 480);

constexpr const char *marker = "FERRYWING_CAPTURE_XVFB";

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForStarted() && QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)
        && process.exitCode() == 0;
}

class OnX11 : public CaptureFixture
{
protected:
    void SetUp() override
    {
        if (!VirtualDisplay::isInside(marker))
            GTEST_SKIP() << "runs inside the Xvfb of X11CaptureTest.InsideXvfb";
        CaptureFixture::SetUp();
        m_picture.setPixmap(QPixmap::fromImage(pattern(screenSize)));
        m_picture.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        m_picture.setGeometry(QRect(QPoint(0, 0), screenSize));
        m_picture.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_picture));
        // Exposed is not yet drawn: the captures must find the picture on the screen.
        ASSERT_TRUE(waitFor([] { return screenShows(pattern(screenSize)); }));
    }

    static bool screenShows(const QImage &picture)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(picture.format()) == picture;
    }

    // The selection overlay, once it is on the screen.
    static QWidget *overlay()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->inherits("ScreenSelectionOverlay") && window->isVisible())
                return window;
        }
        return nullptr;
    }

    void waitForOverlay()
    {
        ASSERT_TRUE(waitFor([] { return overlay() != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay()));
        QTest::qWait(200);
    }

    QLabel m_picture;
    ScreenshotCommands m_commands;
};


TEST(X11CaptureTest, InsideXvfb)
{
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh --test)";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.start(screenSize));

    EXPECT_TRUE(display.runsTestsInside("OnX11.*", marker, 3, 180000));
}

TEST_F(OnX11, WholeScreenIsSavedAsJpegOfScreenSize)
{
    SecureDefaults::shared().setValue(CaptureSettings::screenshotFormat, 1);

    m_commands.captureAndUploadScreenshot(false);
    ASSERT_TRUE(waitForUploads(1));

    const SentItem sent = transport().items().first();
    EXPECT_TRUE(sent.path.endsWith(".jpg"));
    EXPECT_TRUE(sent.bytes.startsWith("\xff\xd8\xff"));
    EXPECT_TRUE(sent.screenshot);
    const QImage saved = QImage::fromData(sent.bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), screenSize);
    // JPEG is lossy: the picture matches within a small average error per channel.
    const QImage expected = pattern(screenSize);
    qint64 difference = 0;
    for (int y = 0; y < screenSize.height(); ++y) {
        for (int x = 0; x < screenSize.width(); ++x) {
            const QRgb a = saved.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    EXPECT_LT(static_cast<double>(difference) / (screenSize.width() * screenSize.height() * 3), 4.0);
}

TEST_F(OnX11, DraggedAreaIsSavedAsPngOfThatArea)
{
    m_commands.captureAndUploadScreenshot(true);
    waitForOverlay();

    ASSERT_TRUE(run("xdotool", {"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "150", "mousemove", "300",
                                "200", "mouseup", "1"}));
    ASSERT_TRUE(waitForUploads(1));

    const SentItem sent = transport().items().first();
    EXPECT_TRUE(sent.path.endsWith(".png"));
    EXPECT_TRUE(sent.bytes.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(sent.bytes).convertToFormat(QImage::Format_RGB32), pattern(screenSize).copy(100, 100, 200, 100));
    EXPECT_TRUE(waitFor([] { return overlay() == nullptr; }));
}

TEST_F(OnX11, EscapeCancelsWithoutFileOrUpload)
{
    m_commands.captureAndUploadScreenshot(true);
    waitForOverlay();

    ASSERT_TRUE(run("xdotool", {"mousemove", "50", "50", "key", "Escape"}));
    ASSERT_TRUE(waitFor([] { return overlay() == nullptr; }));
    QTest::qWait(500);
    flushMainThread();

    EXPECT_TRUE(transport().items().isEmpty());
    EXPECT_TRUE(screenshotFiles().isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
}

}  // namespace
