/*
 * Tests the list of recent uploads and queued files inside an opened popover. queuedNames reads
 * the file name shown by each row widget in the list's scroll area; with the queue a, b the rows
 * read b.png then a.png. One test removes a queued file from its own row's button; the other
 * checks that a history row shows its thumbnail once the file exists and the popover reloads.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "menubar/history/UploadIcon.h"
#include "menubar/popover/QVPreviewImageView.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/menubar/popover/PopoverFixture.h"
#include "upload/UploadStrings.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

using RecentUploadsInPopoverTest = PopoverFixture;

// Rows are read in the order findChildren returns them, which the first test expects to be newest
// first.
QStringList queuedNames(const QVPopupViewController &popover)
{
    QStringList names;
    const auto *view = popover.findChild<QScrollArea *>("recentUploadsView");
    for (const auto *row : view->widget()->findChildren<QVRecentUploadsViewController *>())
        names << row->filename()->text();
    return names;
}

}

// The remove button's own row goes with the rebuild it starts; it is deleted only once the click has returned.
TEST_F(RecentUploadsInPopoverTest, RemovingAQueuedFileRebuildsTheListUnderTheClick)
{
    // The queue lives in user defaults as a list of paths.
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{"/files/a.png", "/files/b.png"});
    openPopover();
    ASSERT_EQ(queuedNames(*m_popover), (QStringList{"b.png", "a.png"}));
    const auto *view = child<QScrollArea>("recentUploadsView");
    QPointer<QVRecentUploadsViewController> clicked =
        view->widget()->findChildren<QVRecentUploadsViewController *>().first();

    // The first row is b.png; its button removes that file from the queue and starts a rebuild of
    // the list that holds the row.
    clicked->menuButton()->click();

    // Right after the click returns the row still exists; it may go only afterwards.
    EXPECT_FALSE(clicked.isNull()) << "deleted while its click was still running";
    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::queue.key), QVariantList{"/files/a.png"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return queuedNames(*m_popover) == QStringList{"a.png"}; }));
    // The old row is deleted later, once the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.isNull(); }));
}

// The thumbnail is written after the record goes out: a row shown in between takes it at the reload that follows.
TEST_F(RecentUploadsInPopoverTest, APictureRowTakesItsThumbnailOnceItIsWritten)
{
    const QVariantMap record{{UploadStrings::originalFilename, "beach.png"},
                             {UploadStrings::identifier, "beachpicture"},
                             {UploadStrings::date, QDateTime::currentDateTime()},
                             {UploadStrings::url, "https://files.example/beach.png"}};
    // The history record exists before any thumbnail file is written.
    HistoryStore::sharedInstance().newUploadFromDict(record);
    openPopover();
    const auto shownImage = [&] {
        const auto *view = child<QScrollArea>("recentUploadsView");
        return view->widget()->findChildren<QVRecentUploadsViewController *>().first()->image()->pixmap().toImage();
    };
    // Before the thumbnail exists the row shows the icon for the file's type; this image is the
    // baseline for the change.
    const QImage typeIcon = shownImage();

    QImage thumbnail(160, 100, QImage::Format_RGB32);
    thumbnail.fill(Qt::blue);
    // Creates the folder first, since saving would fail without it.
    QDir().mkpath(FileLocations::applicationSupportDirectory());
    ASSERT_TRUE(thumbnail.save(UploadIcon::thumbnailPath(record)));
    post(CoreStrings::reloadPopover);

    // The row's image must change once the reload has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownImage() != typeIcon; }));
}
