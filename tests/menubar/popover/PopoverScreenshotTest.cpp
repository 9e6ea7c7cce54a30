/*
 * Renders the popover into PNG files under the build tree. One test walks a single popover through
 * idle, uploading, success, error, queued, tip and recent-uploads states by posting notifications.
 * Before each grab it waits for the status text animation and the progress ring to settle. Another
 * test fills the history with long names and checks that a row's trash button stays inside the
 * scroll area's viewport. Both add to HistoryStore and clear its database at the end.
 */
#include "tests/menubar/popover/PopoverFixture.h"
#include "menubar/MenubarStrings.h"
#include "tests/support/BuildTree.h"

#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "menubar/MenubarSettings.h"
#include "menubar/popover/AnimatedSetString.h"
#include "menubar/popover/PCProgressView.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "upload/UploadStrings.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEnterEvent>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <iostream>

namespace {

using PopoverScreenshotTest = PopoverFixture;

// Three finished uploads, two of them pictures with thumbnails.
void addRecentUploads()
{
    HistoryStore &store = HistoryStore::sharedInstance();
    const QList<std::pair<QString, QColor>> uploads = {
        {"report.pdf", QColor()}, {"Beach.png", QColor(70, 150, 220)}, {"Screenshot 12.png", QColor(240, 160, 60)}};
    qint64 age = 7200;
    for (const auto &[name, color] : uploads) {
        // The identifier is the lowercased name without spaces, for example "screenshot12.png",
        // and it also names the thumbnail file.
        const QString identifier = name.toLower().remove(' ');
        store.newUploadFromDict({{UploadStrings::originalFilename, name},
                                 {UploadStrings::identifier, identifier},
                                 {UploadStrings::date, QDateTime::currentDateTime().addSecs(-age)},
                                 {UploadStrings::url, "https://files.example/" + name}});
        // The PDF has an invalid QColor, so it gets no thumbnail.
        if (color.isValid()) {
            QImage thumbnail(160, 100, QImage::Format_RGB32);
            thumbnail.fill(color);
            // The folder is made first because QImage::save does not create directories.
            QDir().mkpath(FileLocations::applicationSupportDirectory());
            thumbnail.save(UploadStrings::thumbnailFormat.arg(FileLocations::applicationSupportDirectory(), identifier));
        }
        // Ages shrink twentyfold per upload, giving 7200 s, 360 s, then 18 s before now, so every
        // entry has its own time.
        age /= 20;
    }
    store.save();
}

}

// Renders the popover in its main states into the build folder, for a person to look at.
TEST_F(PopoverScreenshotTest, MainStates)
{
    // One in-progress upload record, reused by each state that shows a running upload.
    const QVariantMap inProgress{{"filename", "holiday.png"}, {"inProgress", true}};
    struct State {
        const char *file;
        std::function<void()> enter;
    };
    // States run in order on one popover without a reset, so each starts from what the previous
    // one left.
    const QList<State> states = {
        {"idle", [] {}},
        {"uploading-40",
         [&] {
             m_delegate.setUploadInProgress(inProgress);
             post(UploadStrings::setUploadPercentage, {{UploadStrings::percentage, 40}});
         }},
        {"success",
         [&] {
             m_delegate.setUploadInProgress({});
             post(CoreStrings::uploadEndDone);
             post(CoreStrings::setStatus, {{UploadStrings::text, "Successfully uploaded!"}});
         }},
        {"error",
         [&] {
             m_delegate.setUploadInProgress(inProgress);
             post(UploadStrings::setUploadPercentage, {{UploadStrings::percentage, 70}});
             m_delegate.setUploadInProgress({});
             post(CoreStrings::reloadPopover);
         }},
        {"queue-3",
         [&] {
             m_delegate.setUploadInProgress(inProgress);
             post(UploadStrings::setUploadPercentage, {{UploadStrings::percentage, 15}});
             setQueue(3);
             post(CoreStrings::updateQueue);
         }},
        {"tip",
         [&] {
             m_delegate.setUploadInProgress({});
             post(CoreStrings::reloadPopover);
             UserDefaults::standard().setObject(MenubarSettings::popupShows.key, 25);
             post(MenubarStrings::popoverWillBeShown);
         }},
        {"recent-uploads",
         [&] {
             UserDefaults::standard().setObject(MenubarSettings::popupShows.key, 1);
             addRecentUploads();
             setQueue(1);
             post(CoreStrings::uploadEndDone);
         }},
    };
    // These capture handlers do nothing; they are set so the capture controls appear in the
    // pictures.
    m_popover->setCaptureActions({[](bool) {}, [] {}});
    const QString folder = BuildTree::testOutput("popover");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Away from the pointer, so no button shows as hovered.
    m_popover->move(QCursor::pos() + QPoint(200, 200));
    m_popover->show();
    for (const State &state : states) {
        SCOPED_TRACE(state.file);
        // Each state begins with an opening, as when the popover is shown.
        post(MenubarStrings::popoverWillBeShown);
        state.enter();
        // An open popover rebuilds its list once the notifications of this turn are in.
        QCoreApplication::processEvents();
        QLabel *status = child<QLabel>("statusText");
        // The grab waits until the status text has stopped animating and the ring has reached its
        // target progress, so the image shows the settled state.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !AnimatedSetString::isAnimating(status) && ring()->shownProgress() == ring()->progress();
        }, 3000));
        // Fits the popover to the current state's content before grabbing.
        m_popover->adjustSize();
        const QString path = QStringLiteral("%1/popover-%2.png").arg(folder, QLatin1String(state.file));
        ASSERT_TRUE(m_popover->grab().save(path));
        std::cout << "popover screenshot: " << path.toStdString() << std::endl;
    }
    HistoryStore::sharedInstance().clearDatabase();
}

// With two connections a row names its connection; neither a long name nor a long file name may push the row's
// buttons past the popover's edge.
TEST_F(PopoverScreenshotTest, LongNamesLeaveTheRowButtonsInSight)
{
    // With two connections a row names its connection; the history entry below points at the
    // long-named one.
    saveConnections({{{CoreStrings::key, "long"},
                      {CoreStrings::name, "Production storage of the marketing department (Frankfurt)"}},
                     {{CoreStrings::key, "short"}, {CoreStrings::name, "Home"}}});
    HistoryStore &store = HistoryStore::sharedInstance();
    store.newUploadFromDict({{UploadStrings::originalFilename, "Quarterly report of the marketing department 2027.pdf"},
                             {UploadStrings::identifier, "long-names"},
                             {UploadStrings::date, QDateTime::currentDateTime().addSecs(-60)},
                             {UploadStrings::url, "https://files.example/report.pdf"},
                             {UploadStrings::uploadedTo, "/srv/files/report.pdf"},
                             {UploadStrings::uploadType, "scp"},
                             {UploadStrings::connection, "long"}});
    store.save();
    m_popover->move(QCursor::pos() + QPoint(200, 200));
    m_popover->show();
    int refreshes = 0;
    // Counting refresh signals tells when the list rebuild for uploadEndDone has happened.
    QObject::connect(m_popover.get(), &QVPopupViewController::recentUploadsRefreshRequested, [&] { ++refreshes; });
    post(CoreStrings::uploadEndDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes > 0; }));
    auto *row = m_popover->findChild<QVRecentUploadsViewController *>();
    ASSERT_NE(row, nullptr);
    // A synthetic enter event at the row's corner stands in for hovering, which must make the
    // row's buttons visible.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    QCoreApplication::processEvents();

    const auto *view = child<QScrollArea>("recentUploadsView");
    EXPECT_EQ(row->connectionLabel()->text(), "Production storage of the marketing department (Frankfurt)");
    ASSERT_TRUE(row->trashButton()->isVisible());
    // The trash button's rectangle, mapped into viewport coordinates, must lie wholly inside the
    // viewport's rectangle.
    const QRect trash(row->trashButton()->mapTo(view->viewport(), QPoint()), row->trashButton()->size());
    EXPECT_TRUE(view->viewport()->rect().contains(trash)) << "trash button at " << trash.x() << "," << trash.y();
    const QString path = BuildTree::testOutput("popover") + "/popover-long-names.png";
    ASSERT_TRUE(m_popover->grab().save(path));
    std::cout << "popover screenshot: " << path.toStdString() << std::endl;
    store.clearDatabase();
}
