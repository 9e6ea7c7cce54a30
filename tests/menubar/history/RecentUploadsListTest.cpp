/*
 * Tests the popover's recent-uploads list, which RecentUploadsList builds inside a QScrollArea
 * from the running upload, the queue and aborted lists in user defaults, and the history store.
 * Each test seeds those sources through the HistoryFixture helpers and UserDefaults, then calls
 * refresh to rebuild and lay out the list. It then reads the rows back in screen order through
 * shown and rows. Several tests hold QPointer handles to rows across refreshes to tell a reused
 * row from one made again. The progress tests post notifications and wait on the event loop until
 * the bar shows the value.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "menubar/MenubarStrings.h"
#include "menubar/history/UploadIcon.h"
#include "menubar/popover/QVMoreUploadsInHistoryViewController.h"
#include "menubar/popover/QVNoUploadsViewController.h"
#include "menubar/popover/QVPreviewImageView.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "menubar/popover/RecentUploadsList.h"
#include "platform/base/Clock.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/menubar/history/HistoryFixture.h"
#include "tests/menubar/popover/PopoverTestSupport.h"
#include "upload/UploadStrings.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

using Kind = QVRecentUploadsViewController::Kind;

// The scroll area stands in for the popover, and the list under test fills it, wired to the
// fixture's delegate and its connection store.
class RecentUploadsListTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // As the popover's view: the list takes its width.
        m_view.setWidgetResizable(true);
        // The 400 pixels of height are the visible part that decides which rows of a long list get
        // made.
        m_view.resize(340, 400);
    }

    void TearDown() override
    {
        // An empty function drops the fake clock, whose lambda captures a test's local by
        // reference and would otherwise outlive it.
        Clock::setNowForTesting({});
        HistoryFixture::TearDown();
    }

    // Direct widget children of the content widget, sorted by y because child order need not match
    // the order on screen; empty before the list has set a widget.
    QList<QWidget *> shown() const
    {
        QList<QWidget *> widgets;
        if (!m_view.widget())
            return widgets;
        for (QObject *child : m_view.widget()->children()) {
            if (auto *widget = qobject_cast<QWidget *>(child))
                widgets << widget;
        }
        std::sort(widgets.begin(), widgets.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return widgets;
    }

    // Each row as "kind:name", the footer as "footer".
    QStringList rows() const
    {
        QStringList result;
        // Indexed by int(kind()), so this order has to match the order of the Kind values.
        static const QStringList kinds = {"running", "queued", "failed", "finished"};
        for (QWidget *widget : shown()) {
            if (auto *row = qobject_cast<QVRecentUploadsViewController *>(widget))
                result << kinds.at(int(row->kind())) + ":" + row->filename()->text();
            else if (qobject_cast<QVMoreUploadsInHistoryViewController *>(widget))
                result << "footer";
        }
        return result;
    }

    // Null for the footer or an index past the end, since value() returns a default-constructed
    // pointer there.
    QVRecentUploadsViewController *row(int index) const
    {
        return qobject_cast<QVRecentUploadsViewController *>(shown().value(index));
    }

    // Rows only get real geometry once the view is shown and the content widget sized, and shown()
    // sorts by y, so this order is needed before reading rows.
    void refresh(double percentage = 0.0)
    {
        m_list.refresh(percentage);
        m_view.show();
        m_view.widget()->adjustSize();
        QCoreApplication::processEvents();
    }

    QScrollArea m_view;
    // Declared after m_view because members are built in declaration order and the list receives
    // the view's address.
    RecentUploadsList m_list{&m_view, m_delegate.connectionStore(), m_delegate, m_delegate};
};


// Queued and failed entries go in at the same place, so each group shows its last entry first.
TEST_F(RecentUploadsListTest, RunningQueuedFailedThenTheHistoryNewestFirst)
{
    // The second argument is the age in seconds, so h3.txt at 100 is the newest and leads the
    // finished group.
    addUpload("h1.txt", 300);
    addUpload("h2.txt", 200);
    addUpload("h3.txt", 100);
    // The queue lists /tmp/a then /tmp/b; rows show only the file name, last entry first, so b
    // comes before a.
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{"/tmp/a", "/tmp/b"});
    UserDefaults::standard().setObject(
        CoreSettings::aborted.key, QVariantList{QVariantMap{{"path", "/tmp/x"}, {"connectionId", "key"}},
                                           QVariantMap{{"path", "/tmp/y"}, {"connectionId", "key"}}});
    m_delegate.setUploadInProgress({{UploadStrings::filename, "now.mov"}, {UploadStrings::inProgress, true}});

    // The bar counts tenths of a percent: 37.5 becomes 375.
    refresh(37.5);

    EXPECT_EQ(rows(), (QStringList{"running:now.mov", "queued:b", "queued:a", "failed:y", "failed:x", "finished:h3.txt",
                                   "finished:h2.txt", "finished:h1.txt"}));
    EXPECT_EQ(row(0)->progress()->value(), 375) << "the bar starts where the popover's progress is";
    EXPECT_EQ(row(1)->timestamp()->text(), "Upload in queue");
    EXPECT_EQ(row(3)->timestamp()->text(), "Click to retry");
    for (QWidget *widget : shown())
        EXPECT_EQ(widget->height(), QVRecentUploadsViewController::height);
    // rowFor looks a row up by history identifier, so the newest record must map to a made row.
    EXPECT_NE(m_list.rowFor(HistoryStore::sharedInstance().uploadHistory().first().identifier), nullptr);
}

TEST_F(RecentUploadsListTest, TenUploadsGetTheFooterAndNothingAtAllTheEmptyState)
{
    struct Case {
        const char *what;
        int uploads;
        int connections;
        int rows;
        bool footer;
        const char *emptyState;
    };
    // Ten finished rows is the cap: twelve uploads still give ten rows, and the footer appears
    // once the count reaches ten. With no uploads, the empty-state view replaces the list, and its
    // object name depends on the number of saved connections.
    const QList<Case> cases = {
        {"nothing, no connection", 0, 0, 0, false, "NoUploadsView"},
        {"nothing, two connections", 0, 2, 0, false, "NoUploadsView2"},
        {"nine uploads", 9, 1, 9, false, nullptr},
        {"ten uploads", 10, 1, 10, true, nullptr},
        {"twelve uploads", 12, 1, 10, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HistoryStore::sharedInstance().clearDatabase();
        for (int i = 0; i < c.uploads; ++i)
            addUpload(QStringLiteral("file%1.txt").arg(i), 1000 - i);
        QMap<QString, QVariant> connections;
        for (int i = 0; i < c.connections; ++i) {
            const QString key = QStringLiteral("key%1").arg(i);
            connections.insert(key, QVariantMap{{CoreStrings::key, key}, {CoreStrings::name, key}});
        }
        m_delegate.connectionStore().saveConnections(connections);
        refresh();
        if (c.emptyState) {
            ASSERT_NE(qobject_cast<QVNoUploadsViewController *>(m_view.widget()), nullptr);
            EXPECT_EQ(m_view.widget()->objectName(), c.emptyState);
            continue;
        }
        const QStringList names = rows();
        EXPECT_EQ(names.size(), c.rows + (c.footer ? 1 : 0));
        // names.last() is only reached in cases that have at least nine rows, so it never runs on
        // an empty list.
        EXPECT_EQ(names.last() == "footer", c.footer);
        if (c.footer) {
            EXPECT_EQ(shown().last()->height(), QVMoreUploadsInHistoryViewController::height);
        }
    }
}

// With a long queue, only the rows near the visible part exist; an upload's end changes the rows it concerns and keeps
// the others, the running row shows the next upload, and the rows further down are made as the list scrolls to them.
TEST_F(RecentUploadsListTest, LongQueueKeepsItsRowsAndMakesOnlyThoseNearTheView)
{
    // A thousand paths with q1 first; shown last-first, q1000 leads the queued group.
    QVariantList queue;
    for (int i = 1; i <= 1000; ++i)
        queue << QStringLiteral("/tmp/q%1").arg(i);
    UserDefaults::standard().setObject(CoreSettings::queue.key, queue);
    m_delegate.setUploadInProgress({{UploadStrings::filename, "q0"}, {UploadStrings::inProgress, true}});
    refresh();
    const QList<QVRecentUploadsViewController *> made =
        m_view.widget()->findChildren<QVRecentUploadsViewController *>();
    // With a 400-pixel view, under 60 made rows out of 1001 shows that rows are built only around
    // the viewport.
    EXPECT_LT(made.size(), 60) << "rows far below the view are made already";
    ASSERT_EQ(rows().mid(0, 3), (QStringList{"running:q0", "queued:q1000", "queued:q999"}));
    // A QPointer goes null if its row is deleted, so comparing it after the next refresh tells
    // reuse from remaking.
    const QPointer<QVRecentUploadsViewController> running = row(0);
    const QPointer<QVRecentUploadsViewController> lastQueued = row(1);

    // q0 finishes: it enters the history, q1 leaves the front of the queue and becomes the running
    // upload.
    addUpload("q0", 100);
    queue.removeFirst();
    UserDefaults::standard().setObject(CoreSettings::queue.key, queue);
    m_delegate.setUploadInProgress({{UploadStrings::filename, "q1"}, {UploadStrings::inProgress, true}});
    refresh();
    ASSERT_EQ(rows().mid(0, 3), (QStringList{"running:q1", "queued:q1000", "queued:q999"}));
    EXPECT_EQ(row(1), lastQueued.data()) << "an unchanged row was made again";
    EXPECT_EQ(row(0), running.data()) << "the running row was made again instead of showing the next upload";

    // At the bottom the rows there must exist: the oldest queued entry q2 and the finished q0,
    // while the count of made rows stays under 60.
    m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(rows().mid(rows().size() - 2), (QStringList{"queued:q2", "finished:q0"}));
    EXPECT_LT(m_view.widget()->findChildren<QVRecentUploadsViewController *>().size(), 60);
}

// The rows stay from one opening to the next, and each opening tells their times as of then.
TEST_F(RecentUploadsListTest, KeptRowsTellTheirTimeAsOfEachOpening)
{
    // Ages of 90 and 0 seconds.
    addUpload("older.txt", 90);
    addUpload("new.txt", 0);
    QDateTime now = QDateTime::currentDateTime();
    // Clock reads now through the reference, so moving now forward ages every row without touching
    // the history.
    Clock::setNowForTesting([&now] { return now; });
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{"/tmp/waiting"});
    refresh();
    const QList<QPointer<QVRecentUploadsViewController>> first = {row(0), row(1), row(2)};
    const auto times = [&] {
        QStringList texts;
        for (int index = 0; index < 3; ++index)
            texts << row(index)->timestamp()->text();
        return texts;
    };
    // Row 0 is the queued entry, then newest first: age 0 reads Just now, and 90 seconds reads A
    // minute ago.
    ASSERT_EQ(times(), (QStringList{"Upload in queue", "Just now", "A minute ago"}));

    // Two minutes on: 0+120 reads 2 minutes ago, 90+120=210 seconds reads 3 minutes ago; the
    // queued text does not change.
    now = now.addSecs(120);
    refresh();
    EXPECT_EQ(times(), (QStringList{"Upload in queue", "2 minutes ago", "3 minutes ago"}));
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(row(index), first.at(index).data()) << "row " << index << " was made again";
}

// Steps under half a percent and any decrease (the next upload) are dropped; the bar follows the steps kept.
TEST_F(RecentUploadsListTest, RunningRowFollowsTheProgressInSteps)
{
    m_delegate.setUploadInProgress({{UploadStrings::filename, "now.mov"}, {UploadStrings::inProgress, true}});
    refresh(10.2);
    // Each pair is the posted value and what the row keeps. 10.5 is 0.3 above 10.2 and is dropped.
    // 10.7 is exactly 0.5 above and is kept. 5.0 is a decrease and is dropped.
    const QList<std::pair<double, double>> steps = {{10.5, 10.2}, {10.7, 10.7}, {5.0, 10.7}, {50.0, 50.0}};
    for (const auto &[percentage, kept] : steps) {
        NotificationCenter::defaultCenter().post(UploadStrings::setUploadPercentage,
                                                 {{UploadStrings::percentage, percentage}});
        EXPECT_EQ(row(0)->uploadPercentage(), kept) << percentage;
        // The bar shows tenths, so 10.7 shows as 107; qWaitFor spins the event loop until the draw
        // arrives.
        EXPECT_TRUE(QTest::qWaitFor([&] { return row(0)->progress()->value() == qRound(kept * 10); }))
            << percentage << " shows " << row(0)->progress()->value();
    }
}

// A burst of steps, as a small file's upload sends, reaches the bar as one change to the last of them.
TEST_F(RecentUploadsListTest, RunningRowDrawsABurstOfStepsOnce)
{
    m_delegate.setUploadInProgress({{UploadStrings::filename, "now.mov"}, {UploadStrings::inProgress, true}});
    refresh(0.0);
    int changes = 0;
    // Counts each value the bar takes: ten posts drawn one by one would count ten.
    QObject::connect(row(0)->progress(), &QProgressBar::valueChanged, [&] { ++changes; });
    for (int percentage = 10; percentage <= 100; percentage += 10)
        NotificationCenter::defaultCenter().post(UploadStrings::setUploadPercentage,
                                                 {{UploadStrings::percentage, percentage}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(0)->progress()->value() == 1000; }));
    // One change means the bar went from 0 straight to 1000.
    EXPECT_EQ(changes, 1);
}

TEST_F(RecentUploadsListTest, RowButtonsRemoveAbortOrRetryByKind)
{
    // Two identical queued paths, and two failed entries with one path but different connections,
    // check that a button removes only its own entry.
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{"/tmp/same", "/tmp/same"});
    UserDefaults::standard().setObject(
        CoreSettings::aborted.key, QVariantList{QVariantMap{{"path", "/tmp/x"}, {"connectionId", "key"}},
                                           QVariantMap{{"path", "/tmp/x"}, {"connectionId", "other"}}});
    m_delegate.setUploadInProgress({{UploadStrings::filename, "now.mov"}, {UploadStrings::inProgress, true}});
    refresh();
    ASSERT_EQ(rows(), (QStringList{"running:now.mov", "queued:same", "queued:same", "failed:x", "failed:x"}));

    // Row 1 is the first queued row; its button removes one entry, not every entry with that path.
    row(1)->menuButtonPressed();
    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::queue.key), QVariantList{"/tmp/same"})
        << "the other entry of the same path stays queued";
    // Failed rows also show last-first, so row 3 is the entry for connection other, leaving key.
    row(3)->menuButtonPressed();
    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::aborted.key).size(), 1);
    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::aborted.key).first().toMap().value("connectionId"), "key");
    // The running row's button aborts: the in-progress entry clears, and abortUpload is posted
    // before uploadQueue.
    row(0)->menuButtonPressed();
    EXPECT_TRUE(m_delegate.uploadInProgress().isEmpty());
    EXPECT_EQ(postedNames().filter(QRegularExpression("^(abortUpload|uploadQueue)$")),
              (QStringList{"abortUpload", "uploadQueue"}));
    EXPECT_EQ(posted(CoreStrings::reloadPopover).size(), 2);
}

// Hover shows copy and the menu on finished rows; a row with no file on a server has no delete button.
TEST_F(RecentUploadsListTest, HoverButtonsAndClicksOfAFinishedRow)
{
    // An empty uploadedTo gives a row with copy but no trash button.
    addUpload("no-path.txt", 200, {{UploadStrings::uploadedTo, ""}});
    addUpload("picture.png", 100);
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{"/tmp/waiting"});
    refresh();
    ASSERT_EQ(rows(), (QStringList{"queued:waiting", "finished:picture.png", "finished:no-path.txt"}));
    struct Case {
        int row;
        bool copy;
        bool trash;
    };
    // The queued row shows only the menu button, the finished row with a path shows copy and
    // trash, and the one without a path shows copy only.
    for (const Case &c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.row);
        // isVisibleTo checks visibility relative to the row itself, so the result does not depend
        // on the window being mapped.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row(c.row), &enter);
        EXPECT_TRUE(row(c.row)->isActive());
        EXPECT_TRUE(row(c.row)->menuButton()->isVisibleTo(row(c.row)));
        EXPECT_EQ(row(c.row)->cpyButton()->isVisibleTo(row(c.row)), c.copy);
        EXPECT_EQ(row(c.row)->trashButton()->isVisibleTo(row(c.row)), c.trash);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row(c.row), &leave);
        EXPECT_FALSE(row(c.row)->menuButton()->isVisibleTo(row(c.row)));
    }

    // Seeding the pasteboard shows the copy really wrote over it.
    Pasteboard::setString("before");
    row(1)->cpyButton()->click();
    EXPECT_EQ(Pasteboard::string(), "https://files.example/picture.png");
    EXPECT_EQ(posted(CoreStrings::closePopover).size(), 1);

    UrlRecorder urls;
    // Clicks at (100, 30) on the finished row then the queued one; only the first should add a
    // URL.
    QTest::mouseClick(row(1), Qt::LeftButton, {}, QPoint(100, 30));
    QTest::mouseClick(row(0), Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl("https://files.example/picture.png")}) << "a queued row opens nothing";
}

// A thumbnail that is gone shows the file type's icon; the thumbnail view knows its record for the preview.
TEST_F(RecentUploadsListTest, ThumbnailOrIconAndThePreviewItem)
{
    // No thumbnail is written for gone, so its row falls back to the file type's icon.
    const Upload gone = addUpload("gone.png", 200);
    const Upload shown = addUpload("shown.png", 100);
    writeThumbnail(shown, QImage(QSize(80, 80), QImage::Format_RGB32));
    refresh();
    // Thumbnail and icon both draw at 40x40, so the 80x80 thumbnail is scaled down.
    const QSize side(40, 40);
    EXPECT_EQ(row(0)->image()->pixmap().size(), side);
    EXPECT_EQ(row(0)->image()->item().value(UploadStrings::identifier), shown.identifier);
    EXPECT_TRUE(row(0)->image()->isSmall());
    EXPECT_EQ(row(1)->image()->pixmap().toImage(), UploadIcon::icon("png", side).toImage());
    (void)gone;
}

}  // namespace
