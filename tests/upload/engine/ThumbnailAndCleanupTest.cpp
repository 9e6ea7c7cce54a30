/*
 * Tests the engine's thumbnail step and its cleanup. makeThumbnailAndSaveItSomewhere writes an
 * identifier-medium.png into application support and, depending on its flags and the engine's
 * setters, removes a screenshot. removeTemporaryFile deletes only paths inside application
 * support. The fixture adds the thumbnail path the engine writes to and a writer for a one-page A5
 * PDF. These tests build engines with UploadEngine::create() and call the steps directly, without
 * upload().
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/upload/EngineFixture.h"
#include "tests/support/TestFiles.h"
#include "upload/engine/UploadEngine.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

namespace {

class ThumbnailAndCleanupTest : public EngineFixture
{
protected:
    // The name the engine gives a thumbnail: the identifier that was passed in plus -medium.png,
    // directly in application support.
    QString thumbnailPath(const QString &identifier) const
    {
        return FileLocations::applicationSupportDirectory() + identifier + "-medium.png";
    }

    // The painter and writer are destroyed when the function returns, and that finishes the page,
    // so the PDF file is complete once the caller gets the path.
    QString writePdf(const QString &name)
    {
        const QString path = m_items.filePath(name);
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        painter.drawText(100, 100, "page one");
        return path;
    }
};


// Only a screenshot not opened with the application is removed. A watched screenshot also needs
// removeLegacySetting, and then its watched original goes rather than the copy that was sent.
TEST_F(ThumbnailAndCleanupTest, ScreenshotsAreRemovedOnlyWhenTheirRulesSaySo)
{
    struct Case
    {
        const char *what;
        bool screenshot;
        bool legacyScreenshot;
        bool doNotRemove;
        bool removeLegacySetting;
        bool removed;
    };
    const QList<Case> cases = {
        {"own screenshot", true, false, false, false, true},
        {"own screenshot opened with the application", true, false, true, false, false},
        {"watched screenshot, setting off", true, true, false, false, false},
        {"watched screenshot, setting on", true, true, false, true, true},
        {"watched screenshot opened with the application", true, true, true, true, false},
        {"ordinary image", false, false, false, true, false},
    };
    for (const Case &c : cases) {
        // A watched screenshot is sent from a private copy; the watched file is the one to remove.
        const QString image = writeImage("shot.png", QSize(920, 100));
        const QString watched = writeImage("watched.png", QSize(920, 100));
        // A new engine for each case keeps one case's flags from carrying over into the next.
        const auto engine = UploadEngine::create();
        engine->setLegacyScreenshot(c.legacyScreenshot);
        engine->setLegacyScreenshotOriginal(watched);
        engine->setDoNotRemove(c.doNotRemove);
        // The identifier passed is the case's text, so each case writes its own thumbnail.
        engine->makeThumbnailAndSaveItSomewhere(image, c.what, c.screenshot, c.removeLegacySetting, false);

        // A 920×100 image scales to 460×50, the same 460-wide ratio that turns 1000×500 into
        // 460×230 in the flow tests.
        EXPECT_EQ(QImage(thumbnailPath(c.what)).size(), QSize(460, 50)) << c.what;
        EXPECT_EQ(QFile::exists(c.legacyScreenshot ? watched : image), !c.removed) << c.what;
        // The file that is not the removal candidate survives in every case.
        EXPECT_TRUE(QFile::exists(c.legacyScreenshot ? image : watched)) << c.what;
    }
}

// Both the PDF and the movie are passed with the screenshot and removal flags set, yet each must
// stay in place.
TEST_F(ThumbnailAndCleanupTest, PdfAndMovieThumbnailsNeverRemoveTheItem)
{
    const QString pdf = writePdf("report.PDF");
    const auto engine = UploadEngine::create();
    engine->makeThumbnailAndSaveItSomewhere(pdf, "pdf", true, true, false);
    const QImage page(thumbnailPath("pdf"));
    EXPECT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 420, 1);  // A5 is 148 mm wide: 420 points
    EXPECT_TRUE(QFile::exists(pdf));

    // The PDF checks have already run by the time this skip can happen.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString movie = m_items.filePath("clip.mp4");
    // Generates a one-second 320×240 test pattern so that there is a real movie to take a frame
    // from.
    ASSERT_EQ(QProcess::execute("ffmpeg",
                                {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=1",
                                 "-pix_fmt", "yuv420p", "-y", movie}),
              0);
    engine->makeThumbnailAndSaveItSomewhere(movie, "movie", true, true, true);
    // The movie thumbnail keeps the frame's own size.
    EXPECT_EQ(QImage(thumbnailPath("movie")).size(), QSize(320, 240));
    EXPECT_TRUE(QFile::exists(movie));
}

TEST_F(ThumbnailAndCleanupTest, InvalidImageWritesNothingAndStillCleansUp)
{
    // The flag is set beforehand to show that the engine leaves alone a flag it did not set.
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);
    const QString notAnImage = writeFile("broken.png", "not a png");
    const auto engine = UploadEngine::create();
    engine->makeThumbnailAndSaveItSomewhere(notAnImage, "broken", true, false, false);
    // Lets queued main-thread posts run before the notifications are counted.
    flushMainThread();

    EXPECT_FALSE(QFile::exists(thumbnailPath("broken")));
    EXPECT_TRUE(QFile::exists(notAnImage));
    EXPECT_TRUE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key)) << "a flag this engine never set";
    // Cleanup still reloads the popover once, even though no thumbnail was written.
    EXPECT_EQ(posted(CoreStrings::reloadPopover).size(), 1);
    EXPECT_TRUE(posted(CoreStrings::updateMenuBarIcon).isEmpty());  // only an aborted upload refreshes the icon
}

// Removal depends on where the path actually lies, not on its text starting with the
// application-support path.
TEST_F(ThumbnailAndCleanupTest, TemporaryFilesAreRemovedOnlyInsideApplicationSupport)
{
    const QString applicationSupport = FileLocations::applicationSupportDirectory();
    struct Case
    {
        const char *what;
        QString path;
        bool removed;
    };
    const QString outside = writeFile("keep.txt");
    const QList<Case> cases = {
        {"inside", applicationSupport + "page.html", true},
        {"outside", outside, false},
        {"outside reached through ..", applicationSupport + QDir(applicationSupport).relativeFilePath(outside), false},
        {"named like application support", applicationSupport.chopped(1) + "-other/file.txt", false},
    };
    const auto engine = UploadEngine::create();
    for (const Case &c : cases) {
        // Writes an empty file at each path before asking for its removal.
        ASSERT_TRUE(TestFiles::write(c.path, {})) << c.what;
        engine->removeTemporaryFile(c.path);
        EXPECT_EQ(QFile::exists(c.path), !c.removed) << c.what;
    }
}

}  // namespace
