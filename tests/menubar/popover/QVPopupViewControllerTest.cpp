/*
 * Drives the upload part of the popover through the fixture: each test posts notifications, sets
 * the delegate's upload in progress or the queue, then reads back the progress ring, the success
 * mark, the status text, the queue count and the popover's own percentage. The tests cover a whole
 * upload sequence, the success mark's timer, notifications posted from worker threads, a popover
 * destroyed while deliveries are still queued, what opening resets, how list rebuilds are batched
 * while open, closing through the host and the header's width.
 */
#include "tests/menubar/popover/PopoverFixture.h"
#include "tests/support/MainThread.h"
#include "tests/support/TimerOrder.h"

#include "core/CoreStrings.h"
#include "menubar/MenubarStrings.h"
#include "menubar/popover/AnimatedSetString.h"
#include "menubar/popover/PCProgressView.h"
#include "platform/plist/UserDefaults.h"
#include "upload/UploadStrings.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Upper bound for each qWaitFor poll; a check returns as soon as its condition holds, so this only
// matters when it fails.
constexpr int waitMs = 3000;

// Record the delegate reports while a file is being sent; setting it to an empty map stands for no
// upload in progress.
const QVariantMap inProgress = {
    {"filename", "photo.png"}, {"originalFilename", "/files/photo.png"}, {"inProgress", true}};

// userInfo for setUploadPercentage, taking an integer from 0 to 100; the expectations show 40
// arriving as 0.4 on both the ring and uploadPercentage.
QVariantMap percentage(int percent)
{
    return {{UploadStrings::percentage, percent}};
}

using PopoverUploadTest = PopoverFixture;

}

TEST_F(PopoverUploadTest, ShowsEachStepOfUploadsThatSucceedAndFail)
{
    // State checked after every step; an empty queue string means no count is shown, and the queue
    // icon is expected only when it is non-empty.
    struct Expect {
        bool ring;
        double ringValue;
        bool success;
        QString status;
        QString queue;
        double uploadPercentage;
    };
    struct Step {
        const char *what;
        std::function<void()> act;
        Expect expect;
    };
    // The steps run in order and each starts from the state the previous one left, so one cannot
    // be moved or removed without changing the expectations after it.
    const QList<Step> steps = {
        {"idle", [] {}, {false, 0.0, false, "", "", 0.0}},
        {"upload starts with two files waiting",
         [this] {
             // Starting at 0 % leaves the ring hidden; the expectations show it only once a
             // non-zero percentage arrives.
             m_delegate.setUploadInProgress(inProgress);
             post(CoreStrings::reloadPopover);
             post(UploadStrings::resetUploadPercentage);
             setQueue(2);
             post(CoreStrings::updateQueue);
         },
         {false, 0.0, false, "", "2", 0.0}},
        {"40 %", [] { post(UploadStrings::setUploadPercentage, percentage(40)); }, {true, 0.4, false, "", "2", 0.4}},
        {"100 %", [] { post(UploadStrings::setUploadPercentage, percentage(100)); }, {true, 1.0, false, "", "2", 1.0}},
        {"stored in the history",
         [this] {
             // A success: uploadEndDone shows the mark and sets uploadPercentage back to 0, while
             // the ring keeps its last value of 1.0 but is hidden.
             m_delegate.setUploadInProgress({});
             post(CoreStrings::uploadEndDone);
             post(CoreStrings::setStatus, {{UploadStrings::text, "Successfully uploaded!"}});
         },
         {false, 1.0, true, "Successfully uploaded!", "2", 0.0}},
        {"the next file starts",
         [this] {
             m_delegate.setUploadInProgress(inProgress);
             post(CoreStrings::reloadPopover);
             post(UploadStrings::resetUploadPercentage);
             setQueue(1);
             post(CoreStrings::updateQueue);
             // A percentage in the same step as the reset shows it is applied after the reset:
             // ring and percentage both end at 0.1.
             post(UploadStrings::setUploadPercentage, percentage(10));
         },
         {true, 0.1, false, "Successfully uploaded!", "1", 0.1}},
        {"it fails",
         [this] {
             // A failure reloads without uploadEndDone, so no success mark appears, the ring hides
             // at 0.1 and the previous status stays.
             m_delegate.setUploadInProgress({});
             post(CoreStrings::reloadPopover);
         },
         {false, 0.1, false, "Successfully uploaded!", "1", 0.1}},
        {"the queue runs empty",
         [] {
             // A count of zero is shown as empty text, which also hides the queue icon.
             setQueue(0);
             post(CoreStrings::updateQueue);
         },
         {false, 0.1, false, "Successfully uploaded!", "", 0.1}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(ringShown(), step.expect.ring);
        EXPECT_EQ(ring()->progress(), step.expect.ringValue);
        EXPECT_EQ(successShown(), step.expect.success);
        // Status changes go through the animated setter and may land later, so the status is
        // polled instead of read once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return statusText() == step.expect.status; }, waitMs))
            << statusText().toStdString();
        EXPECT_EQ(queueText(), step.expect.queue);
        EXPECT_EQ(queueIconShown(), !step.expect.queue.isEmpty());
        EXPECT_DOUBLE_EQ(m_popover->uploadPercentage(), step.expect.uploadPercentage);
    }
}

// Each uploadEndDone restarts the mark's two-second timer. The first would end it at 2.0 s, 0.8 s
// after the second upload at 1.2 s; with the restart it lasts until about 3.2 s.
TEST_F(PopoverUploadTest, SuccessMarkLastsTwoSecondsFromTheLatestUpload)
{
    post(UploadStrings::setUploadPercentage, percentage(40));
    post(CoreStrings::uploadEndDone);
    EXPECT_TRUE(successShown());
    // On the timers, so that the second upload comes before the first one's mark has gone, however late.
    QElapsedTimer sinceSecond;
    // The callback's result becomes the assertion: it records whether the first mark was still up
    // and starts the clock at the moment of the second upload.
    ASSERT_TRUE(TimerOrder::checkAt(1200, [&] {
        const bool shown = successShown();
        sinceSecond.start();
        post(CoreStrings::uploadEndDone);
        return shown;
    })) << "the first upload's mark went before 1.2 s";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !successShown(); }, waitMs));
    // Without the restart it would go 0.8 s after the second upload.
    EXPECT_GE(sinceSecond.elapsed(), 1900);
    // No upload is in progress, so the ring stays hidden even though 40 % was posted.
    EXPECT_FALSE(ringShown());
}

// The worker posts 1 to 100 % while the main thread spins reading the popover's percentage without
// processing events.
TEST_F(PopoverUploadTest, ProgressFromAWorkerThreadReachesTheViewOnTheMainThread)
{
    std::atomic<bool> posting = true;
    std::thread worker([&] {
        for (int percent = 1; percent <= 100; ++percent)
            post(UploadStrings::setUploadPercentage, percentage(percent));
        posting = false;
    });
    double seen = 0.0;
    while (posting)
        seen = std::max(seen, m_popover->uploadPercentage());
    worker.join();
    // No value above 1.0 may ever be seen, even in the middle of the updates.
    EXPECT_LE(seen, 1.0);
    // The percentage is already final once the worker is joined, while the ring has not moved yet
    // because no events ran; qWaitFor then runs the event loop so the view catches up.
    EXPECT_EQ(m_popover->uploadPercentage(), 1.0);
    EXPECT_TRUE(ring()->isHidden()) << "views wait for the main thread";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring()->progress() == 1.0; }, waitMs));
    EXPECT_TRUE(ringShown());
}

TEST_F(PopoverUploadTest, StatusFromAWorkerThreadIsShown)
{
    // Posted from another thread and joined first, so the label changes only once qWaitFor runs
    // the main thread's events.
    std::thread([] { post(CoreStrings::setStatus, {{UploadStrings::text, "Successfully deleted!"}}); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusText() == "Successfully deleted!"; }, waitMs));
}

// Queues three deliveries from a worker, destroys the popover and only then lets them run. There
// are no expectations: the test passes when the flush completes.
TEST_F(PopoverUploadTest, PopoverGoneBeforeQueuedProgressArrives)
{
    std::thread([] {
        post(UploadStrings::setUploadPercentage, percentage(30));
        post(CoreStrings::uploadEndDone);
        post(CoreStrings::updateQueue);
    }).join();
    m_popover.reset();
    MainThread::flush(5000);
}

TEST_F(PopoverUploadTest, OpeningClearsTheStatusAndTheMarkButKeepsTheRing)
{
    post(UploadStrings::setUploadPercentage, percentage(60));
    post(CoreStrings::uploadEndDone);
    // Puts a status on the label directly, as if one had been shown earlier.
    AnimatedSetString::setStringValue(child<QLabel>("statusText"), "Successfully uploaded!");
    post(UploadStrings::setUploadPercentage, percentage(20));
    // Opening clears the status and the mark, but the ring keeps the latest percentage, 20 % as
    // 0.2.
    post(MenubarStrings::popoverWillBeShown);
    EXPECT_EQ(statusText(), "");
    EXPECT_FALSE(successShown());
    EXPECT_TRUE(ringShown());
    EXPECT_EQ(ring()->progress(), 0.2);
}

// A closed popover leaves its list to the next opening: a thousand queued files would otherwise mean a thousand rows
// built after every upload. An open one builds it once for the notifications that come together.
TEST_F(PopoverUploadTest, ListIsRebuiltAfterUploadsAndReloadsWhileOpen)
{
    // Counts each refresh request the popover emits.
    int rebuilds = 0;
    QObject::connect(m_popover.get(), &QVPopupViewController::recentUploadsRefreshRequested, [&] { ++rebuilds; });
    const auto uploadAndReload = [] {
        post(CoreStrings::uploadEndDone);
        post(CoreStrings::reloadPopover);
    };
    uploadAndReload();
    EXPECT_EQ(rebuilds, 0) << "closed";
    openPopover();
    ASSERT_TRUE(popoverOpen());
    EXPECT_EQ(rebuilds, 1) << "opening";
    // While open, neither notification rebuilds the list at once; a single rebuild follows later.
    uploadAndReload();
    EXPECT_EQ(rebuilds, 1) << "not at each notification";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rebuilds > 1; }, waitMs)) << "open";
    // Drains any further pending events so that a count of exactly 2 proves both notifications
    // shared one rebuild.
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 2) << "once for both";
}

TEST_F(PopoverUploadTest, ClosingGoesToTheHost)
{
    openPopover();
    ASSERT_TRUE(popoverOpen());
    post(CoreStrings::closePopover);
    EXPECT_FALSE(popoverOpen());
    // Closing through the host also clears the highlight on the host's image view.
    EXPECT_FALSE(m_host->getImageView()->isHighlighted());

    // Without a host, closePopover leaves the popover open.
    m_popover->setStatusItemPopup(nullptr);
    openPopover();
    post(CoreStrings::closePopover);
    EXPECT_TRUE(popoverOpen()) << "without a host closing does nothing";
}

// The header shares its width between the quick actions, the ring, the status and the queue count: with every quick
// action shown, the status of a finished upload still fits beside the ring of the next and a queue of thousands.
TEST_F(PopoverUploadTest, StatusFitsBesideTheRingAndTheQueue)
{
    // Four capture actions, so that every quick action button is shown and takes its share of the
    // header.
    m_popover->setCaptureActions({[](bool) {}, [] {}, [] {}, [] {}});
    openPopover();
    post(UploadStrings::setUploadPercentage, percentage(40));
    post(CoreStrings::uploadEndDone);
    post(CoreStrings::setStatus, {{UploadStrings::text, "Successfully uploaded!"}});
    post(UploadStrings::setUploadPercentage, percentage(10));
    const QLabel *status = child<QLabel>("statusText");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ringShown() && statusText() == "Successfully uploaded!"; }, waitMs));
    ASSERT_TRUE(child<QWidget>("captureScreenshotButton")->isVisible());
    // A two-digit and a four-digit count, the longer one taking the most header width.
    for (const int queued : {12, 4321}) {
        setQueue(queued);
        post(CoreStrings::updateQueue);
        // Runs pending layout requests so the widths reflect the new queue text before anything is
        // measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_EQ(child<QLabel>("queueText")->text(), QString::number(queued));
        // The status text's advance must fit in the label's content width less its indent, so it
        // is shown whole.
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()),
                  status->contentsRect().width() - status->indent())
            << queued << " queued; the popover is " << status->window()->width() << " px wide";
    }
}
