#include "capture/ScreenshotFile.h"
#include "capture/annotation/MEOverlayView.h"
#include "capture/annotation/QVScreenshotAnnotationWindowController.h"
#include "tests/capture/annotation/ImageMouse.h"
#include "tests/capture/annotation/OnDisplay.h"
#include "tests/capture/annotation/SteepestStep.h"
#include "tests/support/QtPrinters.h"
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QSize pictureSize(400, 300);

struct SizeCase
{
    QSize image;
    QSize window;
};

TEST(AnnotationWindowSize, FollowsThePictureWithinTheScreen)
{
    const QSize screen(1440, 900);
    for (const SizeCase &c : {SizeCase{{300, 200}, {800, 640}}, SizeCase{{1440, 900}, {1240, 700}},
                              SizeCase{{1300, 800}, {1100, 600}}, SizeCase{{1000, 650}, {1000, 650}}})
        EXPECT_EQ(QVScreenshotAnnotationWindowController::windowSize(c.image, screen), c.window)
            << c.image.width() << "x" << c.image.height();
}

// Pixels outside the area that differ between the two pictures.
int changedOutside(const QImage &a, const QImage &b, const QRect &area)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!area.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                ++changed;
        }
    }
    return changed;
}

bool opaque(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(argb.pixel(x, y)) != 255)
                return false;
        }
    }
    return true;
}

bool near(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
        && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

// The editor opened on a noise screenshot in the application-support folder, uploading to the test sshd.
class DisplayAnnotationEditor : public SshTransportFixture
{
protected:
    void SetUp() override
    {
        SKIP_OUTSIDE_DISPLAY();
        SshTransportFixture::SetUp();
    }

    void TearDown() override
    {
        if (QVScreenshotAnnotationWindowController *window = QVScreenshotAnnotationWindowController::openWindow())
            delete window;
        SshTransportFixture::TearDown();
    }

    QVScreenshotAnnotationWindowController *open(ScreenshotFile::Format format = ScreenshotFile::Format::Png)
    {
        const ScreenshotFile::Written written = ScreenshotFile::write(m_source, format);
        EXPECT_TRUE(written.error.isEmpty()) << written.error.toStdString();
        m_path = written.path;
        QVScreenshotAnnotationWindowController::openEditor(m_source, m_path);
        QVScreenshotAnnotationWindowController *window = QVScreenshotAnnotationWindowController::openWindow();
        EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window));
        QTest::qWait(300);
        return window;
    }

    static void choose(QVScreenshotAnnotationWindowController &window, const char *tool)
    {
        window.findChild<QAbstractButton *>(QLatin1String(tool))->click();
    }

    // Blurs about (60, 40, 100, 50) and returns the region as the editor holds it.
    static QRect blur(QVScreenshotAnnotationWindowController &window)
    {
        choose(window, "blurButton");
        ImageMouse::drag(*window.imageView(), {{60, 40}, {110, 70}, {160, 90}});
        EXPECT_EQ(window.overlays().size(), 1);
        const QRect region = window.overlays().value(0).toAlignedRect();
        EXPECT_TRUE(near(region, QRect(60, 40, 100, 50)))
            << region.x() << "," << region.y() << " " << region.width() << "x" << region.height();
        return region;
    }

    QStringList remoteFiles() const { return QDir(m_remoteFolder).entryList(QDir::Files); }

    // Once the upload has ended: the engine then removes the screenshot file.
    bool waitForUpload()
    {
        const bool ended = waitFor([this] {
            return remoteFiles().size() == 1 && applicationSupportEntries().filter(QStringLiteral("Screen-Shot")).isEmpty();
        });
        flushMainThread();
        return ended;
    }

    QImage uploaded()
    {
        EXPECT_TRUE(waitForUpload());
        return QImage(m_remoteFolder + QLatin1Char('/') + remoteFiles().value(0));
    }

    static bool windowCloses()
    {
        return QTest::qWaitFor([] { return QVScreenshotAnnotationWindowController::openWindow() == nullptr; });
    }

    QImage m_source = OnDisplay::noise(pictureSize);
    QString m_path;
};

TEST_F(DisplayAnnotationEditor, BlurThenUploadBlursTheRegionAndNothingElse)
{
    SKIP_WITHOUT_SSH_PEER();
    QVScreenshotAnnotationWindowController *window = open();
    const QRect region = blur(*window);
    OnDisplay::saveScreenshot(window->grab().toImage(), QStringLiteral("editor-blur"));

    QTest::keyClick(window, Qt::Key_U, Qt::ControlModifier);

    const QImage result = uploaded();
    ASSERT_EQ(result.size(), pictureSize);
    EXPECT_TRUE(opaque(result));
    EXPECT_LE(steepestStep(result, region), 8);
    EXPECT_EQ(changedOutside(result.convertToFormat(QImage::Format_RGB32), m_source, region), 0);
    EXPECT_TRUE(windowCloses());
    EXPECT_TRUE(remoteFiles().first().endsWith(".png"));
}

// Text still being typed when Upload is clicked reaches the picture without the editor's cursor.
TEST_F(DisplayAnnotationEditor, TextBeingTypedIsUploadedWithoutTheCursor)
{
    SKIP_WITHOUT_SSH_PEER();
    QVScreenshotAnnotationWindowController *window = open();
    choose(*window, "textButton");
    ImageMouse::click(*window->imageView(), {150, 120});
    QTest::keyClicks(window->imageView(), QStringLiteral("Hi"));
    QGraphicsScene *scene = window->imageView()->scene();
    QGraphicsItem *text = scene->focusItem();
    ASSERT_NE(text, nullptr);
    scene->clearFocus();
    const QImage typed = window->imageWithBlur();
    ASSERT_NE(typed, m_source.convertToFormat(typed.format()));
    // Back into the text, where the cursor shows at once.
    scene->setFocusItem(text);

    window->findChild<QAbstractButton *>(QStringLiteral("uploadButton"))->click();

    const QImage result = uploaded().convertToFormat(QImage::Format_RGB32);
    OnDisplay::saveScreenshot(result, QStringLiteral("editor-text-uploaded"));
    EXPECT_EQ(changedOutside(result, typed, QRect()), 0);
}

TEST_F(DisplayAnnotationEditor, CropAfterBlurKeepsTheBlurOnTheSameContent)
{
    SKIP_WITHOUT_SSH_PEER();
    QVScreenshotAnnotationWindowController *window = open();
    const QRect region = blur(*window);
    choose(*window, "cropButton");
    ImageMouse::drag(*window->imageView(), {{50, 30}, {150, 100}, {250, 200}});
    OnDisplay::saveScreenshot(window->grab().toImage(), QStringLiteral("editor-crop"));
    QTest::keyClick(window->imageView(), Qt::Key_Return);
    const QRect kept(50, 30, 200, 170);
    ASSERT_EQ(window->imageView()->imageSize(), kept.size());
    EXPECT_EQ(window->overlays(), QList<QRectF>{QRectF(region.translated(-kept.topLeft()))});

    QTest::keyClick(window, Qt::Key_U, Qt::ControlModifier);

    const QImage result = uploaded().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(result.size(), kept.size());
    const QRect moved = region.translated(-kept.topLeft());
    EXPECT_LE(steepestStep(result, moved), 8);
    EXPECT_EQ(changedOutside(result, m_source.copy(kept), moved), 0);
}

TEST_F(DisplayAnnotationEditor, JpegScreenshotKeepsItsNameAndGetsJpegData)
{
    SKIP_WITHOUT_SSH_PEER();
    QVScreenshotAnnotationWindowController *window = open(ScreenshotFile::Format::Jpeg);
    blur(*window);

    QTest::keyClick(window, Qt::Key_U, Qt::ControlModifier);

    ASSERT_TRUE(waitForUpload());
    EXPECT_TRUE(remoteFiles().first().endsWith(".jpg"));
    QFile file(m_remoteFolder + QLatin1Char('/') + remoteFiles().first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(3).startsWith("\xff\xd8\xff"));
}

TEST_F(DisplayAnnotationEditor, FailedWriteUploadsNothingAndSaysWhy)
{
    SKIP_WITHOUT_SSH_PEER();
    QVScreenshotAnnotationWindowController *window = open();
    blur(*window);
    // A folder where the file was: no write succeeds there, whatever the permissions of the user running tests.
    ASSERT_TRUE(QFile::remove(m_path));
    ASSERT_TRUE(QDir().mkdir(m_path));

    QTest::keyClick(window, Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));
    flushMainThread();

    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "Unable to save the screenshot");
    EXPECT_TRUE(alerts().first().informativeText.contains(m_path));
    EXPECT_TRUE(remoteFiles().isEmpty());
    EXPECT_EQ(QVScreenshotAnnotationWindowController::openWindow(), window);
    QDir().rmdir(m_path);
}

TEST_F(DisplayAnnotationEditor, CtrlWClosesWithoutUploading)
{
    SKIP_WITHOUT_SSH_PEER();
    QVScreenshotAnnotationWindowController *window = open();
    blur(*window);
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);

    EXPECT_TRUE(windowCloses());
    QTest::qWait(300);
    EXPECT_TRUE(remoteFiles().isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// After a right click on a region, a click on a region removes it and a drag draws nothing, until a tool is chosen.
TEST_F(DisplayAnnotationEditor, RightClickOnRegionTurnsClicksIntoRemoval)
{
    QVScreenshotAnnotationWindowController *window = open();
    choose(*window, "blurButton");
    MEOverlayView &view = *window->imageView();
    ImageMouse::drag(view, {{20, 20}, {80, 60}});
    ImageMouse::drag(view, {{200, 100}, {300, 200}});
    ASSERT_EQ(window->overlays().size(), 2);

    ImageMouse::click(view, {50, 40}, Qt::RightButton);
    EXPECT_EQ(view.state(), MEOverlayView::Delete);
    ImageMouse::drag(view, {{100, 220}, {180, 280}});
    EXPECT_EQ(window->overlays().size(), 2);
    ImageMouse::click(view, {250, 150});
    ASSERT_EQ(window->overlays().size(), 1);
    EXPECT_TRUE(window->overlays().first().contains(QPointF(50, 40)));

    choose(*window, "blurButton");
    EXPECT_EQ(view.state(), MEOverlayView::Create);
}

struct ToolCase
{
    const char *button;
    const char *shownControl;  // the one tool control shown
    QList<QPointF> drag;
    QSize size;  // of the picture afterwards
};

// Every tool shows its own control alone and draws into the uploaded picture; Return crops in the crop tool only,
// and is left to the text in the text tool.
TEST_F(DisplayAnnotationEditor, ToolsShowTheirControlsAndDraw)
{
    SKIP_WITHOUT_SSH_PEER();
    const QList<ToolCase> cases = {
        {"blurButton", "blurLabel", {{20, 20}, {80, 60}}, pictureSize},
        {"cropButton", "cropSelectionButton", {{10, 10}, {300, 250}}, QSize(290, 240)},
        {"circleButton", "strokeWidthLabel", {{100, 100}, {200, 180}}, pictureSize},
        {"squareButton", "strokeWidthLabel", {{220, 40}, {320, 120}}, pictureSize},
        {"arrowButton", "strokeWidthLabel", {{40, 250}, {180, 200}}, pictureSize},
        {"textButton", "changeFontButton", {{250, 200}}, pictureSize},
    };
    QVScreenshotAnnotationWindowController *window = open();
    for (const ToolCase &c : cases) {
        SCOPED_TRACE(c.button);
        choose(*window, c.button);
        for (const char *control : {"blurLabel", "cropSelectionButton", "strokeWidthLabel", "changeFontButton"})
            EXPECT_EQ(window->findChild<QWidget *>(QLatin1String(control))->isVisible(),
                      QByteArray(control) == c.shownControl)
                << control;
        const QImage before = window->imageWithBlur();
        if (c.drag.size() == 1) {
            ImageMouse::click(*window->imageView(), c.drag.first());
            QTest::keyClicks(window->imageView(), QStringLiteral("Hi"));
        } else {
            ImageMouse::drag(*window->imageView(), c.drag);
        }
        QTest::keyClick(window->imageView(), Qt::Key_Return);
        QTest::qWait(100);
        OnDisplay::saveScreenshot(window->grab().toImage(), QStringLiteral("editor-tool-") + c.button);
        EXPECT_EQ(window->imageView()->imageSize(), c.size);
        EXPECT_NE(window->imageWithBlur(), before);
        if (c.size != pictureSize) {
            // Back to the whole picture for the tools after the crop.
            window->initWithImageRep(m_source, m_path);
            QTest::qWait(300);
        }
    }
}

// Choosing a tool leaves the window and the picture's zoom alone, so the picture stays under the pointer.
TEST_F(DisplayAnnotationEditor, ChoosingAToolNeitherResizesNorZooms)
{
    QVScreenshotAnnotationWindowController *window = open();
    const QSize size = window->size();
    const qreal zoom = window->imageView()->zoomFactor();
    for (const char *tool : {"blurButton", "cropButton", "circleButton", "textButton", "arrowButton", "blurButton"}) {
        SCOPED_TRACE(tool);
        choose(*window, tool);
        QTest::qWait(100);
        EXPECT_EQ(window->size(), size);
        EXPECT_EQ(window->imageView()->zoomFactor(), zoom);
    }
}

// A rectangle that a crop cuts through ends at the picture's edge on screen too, as it does in the upload.
TEST_F(DisplayAnnotationEditor, ShapesEndAtTheEdgeOfACroppedPicture)
{
    m_source = QImage(pictureSize, QImage::Format_RGB32);
    m_source.fill(Qt::white);
    QVScreenshotAnnotationWindowController *window = open();
    MEOverlayView &view = *window->imageView();
    choose(*window, "squareButton");
    window->findChild<QSpinBox *>("strokeWidth")->setValue(12);
    ImageMouse::drag(view, {{60, 40}, {200, 150}, {340, 260}});
    // A tall strip: wide margins left and right, which the rectangle's long sides cross.
    choose(*window, "cropButton");
    ImageMouse::drag(view, {{150, 20}, {200, 150}, {250, 280}});
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::qWait(300);
    ASSERT_EQ(view.imageSize(), QSize(100, 260));

    const QImage shown = view.viewport()->grab().toImage();
    OnDisplay::saveScreenshot(window->grab().toImage(), QStringLiteral("editor-cropped-shape"));
    const QRect picture = view.mapFromScene(QRectF(QPointF(0, 0), view.imageSize())).boundingRect();
    const QColor margin = view.viewport()->palette().color(view.viewport()->backgroundRole());
    int drawnOutside = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (!picture.adjusted(-2, -2, 2, 2).contains(x, y) && shown.pixelColor(x, y) != margin)
                ++drawnOutside;
        }
    }
    EXPECT_EQ(drawnOutside, 0);
}

// Writing the blurred picture runs on a worker: the window says it is busy and takes no input until the upload.
TEST_F(DisplayAnnotationEditor, UploadShowsTheWindowBusyWhileThePictureIsWritten)
{
    SKIP_WITHOUT_SSH_PEER();
    m_source = OnDisplay::noise(QSize(3840, 2160));
    QVScreenshotAnnotationWindowController *window = open();
    choose(*window, "blurButton");
    ImageMouse::drag(*window->imageView(), {{100, 100}, {2000, 1000}, {3700, 2000}});
    ASSERT_EQ(window->overlays().size(), 1);

    QTest::keyClick(window, Qt::Key_U, Qt::ControlModifier);

    EXPECT_FALSE(window->imageView()->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
    window->close();
    EXPECT_EQ(QVScreenshotAnnotationWindowController::openWindow(), window) << "closing waits for the upload";
    EXPECT_TRUE(waitForUpload());
    EXPECT_TRUE(windowCloses());
}

}
