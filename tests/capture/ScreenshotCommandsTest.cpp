#include "capture/CaptureSettings.h"
#include "capture/ScreenshotCommands.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/capture/FakeScreenCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <optional>
#include <thread>

namespace {

using Area = ScreenCapture::Area;

struct Commands
{
    explicit Commands(ScreenCapture::Result result)
    {
        auto fake = std::make_unique<FakeScreenCapture>(std::move(result));
        capture = fake.get();
        commands = std::make_unique<ScreenshotCommands>(std::move(fake));
    }
    FakeScreenCapture *capture;
    std::unique_ptr<ScreenshotCommands> commands;
};

QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

class ScreenshotCommandsTest : public CaptureFixture
{
};


TEST_F(ScreenshotCommandsTest, CaptureIsSavedInConfiguredFormatAndUploadedAsScreenshot)
{
    const QImage picture = pattern(QSize(300, 200));
    struct Case
    {
        const char *what;
        std::optional<qint64> format;
        bool selection;
        const char *extension;
        QByteArray magic;
    };
    const QList<Case> cases = {
        {"no setting, whole screen", std::nullopt, false, "png", "\x89PNG"},
        {"PNG, selection", 0, true, "png", "\x89PNG"},
        {"JPEG, whole screen", 1, false, "jpg", "\xff\xd8\xff"},
        {"unknown format", 2, true, "png", "\x89PNG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        transport().reset();
        if (c.format)
            SecureDefaults::shared().setValue(CaptureSettings::screenshotFormat, *c.format);
        Commands fixture({picture, {}});

        fixture.commands->captureAndUploadScreenshot(c.selection);
        ASSERT_TRUE(waitForUploads(1));

        ASSERT_EQ(fixture.capture->requests().size(), 1);
        EXPECT_EQ(fixture.capture->requests().first().area, c.selection ? Area::Selection : Area::WholeScreen);
        const SentItem sent = transport().items().value(0);
        const QRegularExpression name(QStringLiteral("^%1Screen-Shot-\\d{4}(-\\d\\d){5}(-\\d+)?\\.%2$")
                                          .arg(QRegularExpression::escape(FileLocations::applicationSupportDirectory()), c.extension));
        EXPECT_TRUE(name.match(sent.path).hasMatch()) << sent.path.toStdString();
        EXPECT_TRUE(sent.bytes.startsWith(c.magic));
        EXPECT_TRUE(sent.screenshot);
        EXPECT_FALSE(sent.legacyScreenshot);
        const QImage saved = decoded(sent.bytes);
        EXPECT_EQ(saved.size(), picture.size());
        if (c.magic.startsWith("\x89PNG")) {
            EXPECT_EQ(saved, picture);
        }
        // The engine owns the file from the upload on, and removes an uploaded screenshot. Cases within one second
        // take "-2", "-3", ...: an uploaded picture's name is not given out again.
        EXPECT_TRUE(screenshotFiles().isEmpty());
        EXPECT_TRUE(alerts().isEmpty());
    }
}

TEST_F(ScreenshotCommandsTest, CancelledOrFailedCaptureSavesAndUploadsNothing)
{
    struct Case
    {
        const char *what;
        ScreenCapture::Result result;
        QStringList alertTexts;
    };
    const QList<Case> cases = {
        {"cancelled", {}, {}},
        {"no way to capture", {{}, "The X server did not hand out the contents of the screen."},
         {"Unable to take a screenshot", "The X server did not hand out the contents of the screen."}},
        // libjpeg refuses pictures wider than 65500 pixels: a write that fails leaves nothing to upload.
        {"picture cannot be written", {QImage(70000, 1, QImage::Format_RGB32), {}},
         {"Unable to save the screenshot", "The picture could not be encoded as jpg."}},
    };
    SecureDefaults::shared().setValue(CaptureSettings::screenshotFormat, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype alertsBefore = alerts().size();
        Commands fixture(c.result);

        fixture.commands->captureAndUploadScreenshot(true);
        ASSERT_TRUE(waitFor([&] { return !fixture.capture->requests().isEmpty(); }));
        flushMainThread();
        flushMainThread();

        EXPECT_EQ(transport().items().size(), 0);
        EXPECT_TRUE(screenshotFiles().isEmpty());
        const QList<AlertRequest> shown = alerts().mid(alertsBefore);
        ASSERT_EQ(shown.size(), c.alertTexts.isEmpty() ? 0 : 1);
        if (!c.alertTexts.isEmpty()) {
            EXPECT_EQ(shown.first().message, c.alertTexts.first());
            if (c.alertTexts.size() > 1) {
                EXPECT_EQ(shown.first().informativeText, c.alertTexts.at(1));
            }
        }
    }
}

TEST_F(ScreenshotCommandsTest, CapturesWithinOneSecondKeepApartWhileWaitingInQueue)
{
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)); });
    // A running upload makes the engine queue the screenshots, so their files stay until their turn.
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);
    Commands first({pattern(QSize(40, 30)), {}});
    Commands second({QImage(QSize(40, 30), QImage::Format_RGB32), {}});

    first.commands->captureAndUploadScreenshot(false);
    second.commands->captureAndUploadScreenshot(false);
    ASSERT_TRUE(waitFor([] { return UserDefaults::standard().array(CoreSettings::queue.key).size() == 2; }));

    const QString folder = FileLocations::applicationSupportDirectory();
    const QVariantList queue = UserDefaults::standard().array(CoreSettings::queue.key);
    EXPECT_EQ(queue, (QVariantList{folder + "Screen-Shot-2024-05-01-10-00-00.png", folder + "Screen-Shot-2024-05-01-10-00-00-2.png"}));
    EXPECT_EQ(QImage(queue.at(0).toString()).convertToFormat(QImage::Format_RGB32), pattern(QSize(40, 30)));
    EXPECT_TRUE(QFile::exists(queue.at(1).toString()));
}

TEST_F(ScreenshotCommandsTest, CaptureRequestedFromAnotherThreadRunsOnMainThread)
{
    Commands fixture({pattern(QSize(20, 20)), {}});

    std::thread([&] { fixture.commands->captureAndUploadScreenshot(true); }).join();
    ASSERT_TRUE(waitForUploads(1));

    ASSERT_EQ(fixture.capture->requests().size(), 1);
    EXPECT_TRUE(fixture.capture->requests().first().onMainThread);
}

TEST_F(ScreenshotCommandsTest, AnnotationCapturesAreaAndOpensEditorWithoutUpload)
{
    const QImage picture = pattern(QSize(64, 48));
    Commands fixture({picture, {}});
    QList<QPair<QImage, QString>> opened;
    fixture.commands->setAnnotationEditor([&](const QImage &image, const QString &path) { opened << qMakePair(image, path); });

    fixture.commands->captureAndAnnotate();
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    flushMainThread();

    EXPECT_EQ(fixture.capture->requests().first().area, Area::Selection);
    EXPECT_EQ(opened.first().first.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(screenshotFiles(), QStringList{QFileInfo(opened.first().second).fileName()});
    EXPECT_EQ(QImage(opened.first().second).convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(postedNames().contains(CoreStrings::closePopover));
    EXPECT_EQ(transport().items().size(), 0);
}

TEST_F(ScreenshotCommandsTest, SessionWithoutScreenAccessTellsUserWhy)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "needs a session that cannot capture the screen";
    ScreenshotCommands commands;

    commands.captureAndUploadScreenshot(false);
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));

    EXPECT_EQ(alerts().first().message, "Unable to take a screenshot");
    EXPECT_TRUE(alerts().first().informativeText.contains("X11 or Wayland"));
    EXPECT_TRUE(alerts().first().informativeText.contains("offscreen"));
    EXPECT_EQ(transport().items().size(), 0);
}

}  // namespace
