/*
 * Checks what each popover action, button and notification sets off. The delegate's windows, the
 * capture entry points, the clipboard-upload notification and the browser are swapped for
 * recorders. Each recorder appends a tagged string to one shared event list. Each case clears that
 * list, acts, then polls until the list equals the expected events, because some work arrives
 * through the event queue or another thread. Further tests check that screen captures start no
 * sooner than 450 ms after the trigger, that capture actions stay hidden without handlers, and
 * that deleting the popover from inside its own handlers leaves later notifications harmless.
 */
#include "tests/menubar/popover/PopoverFixture.h"
#include "tests/support/MainThread.h"

#include "core/CoreStrings.h"
#include "menubar/MenubarStrings.h"
#include "upload/UploadStrings.h"

#include <QMenu>
#include <QMutex>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

namespace {

// Upper bound for each poll; qWaitFor returns as soon as its condition holds, so passing cases
// finish well before this.
constexpr int waitMs = 3000;

class PopoverActionsTest : public PopoverFixture
{
protected:
    void SetUp() override
    {
        PopoverFixture::SetUp();
        using Window = QVAppDelegate::Window;
        // Each window kind maps to the name recorded as "window:<name>", so a case can tell which
        // window the popover asked the delegate to show.
        const QList<std::pair<Window, QString>> windows = {{Window::Settings, "Settings"}, {Window::History, "History"},
                                                           {Window::About, "About"},
                                                           {Window::ComposeNote, "ComposeNote"},
                                                           {Window::ScreenRecording, "ScreenRecording"}};
        for (const auto &[window, name] : windows) {
            // The init-capture copies the name, so each factory keeps its own string after the
            // loop moves on.
            m_delegate.setWindowFactory(window, [this, name = name] {
                return std::make_unique<RecordingWindow>(m_events, name);
            });
        }
        // The first handler receives a flag that splits selection capture from whole-screen
        // capture; the other three record annotate, Android and iOS captures.
        m_popover->setCaptureActions(
            {[this](bool selection) { record(selection ? "capture:selection" : "capture:screen"); },
             [this] { record("capture:annotate"); }, [this] { record("capture:android"); },
             [this] { record("capture:ios"); }});
        // The observer handle is kept as a member so the subscription stays alive for the whole
        // test.
        m_uploadClipboard = NotificationCenter::defaultCenter().addObserver(
            CoreStrings::uploadClipboard, [this](const Notification &) { record("post:uploadClipboard"); });
        // Records the URL the recorder just received, so the help item's case can match "url:"
        // followed by the support site.
        m_urls.onOpen = [this] { record("url:" + m_urls.urls.last().toString()); };
    }

    // Captures of a selection start on a worker thread.
    void record(const QString &event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    // Returns a copy taken under the lock, so a poll can compare it while a worker thread appends.
    QStringList events()
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }

    QMutex m_mutex;
    QStringList m_events;
    UrlRecorder m_urls;
    NotificationCenter::Observer m_uploadClipboard;
};

}

// Each entry is triggered from an open popover and must produce exactly its listed events, close
// the popover, and clear the highlight that openPopover set on the status item.
TEST_F(PopoverActionsTest, EachActionClosesThePopoverAndStartsItsOperation)
{
    struct Case {
        const char *item;
        QStringList events;
    };
    const QList<Case> cases = {
        {"uploadFromClipboardMenuItem", {"post:uploadClipboard"}},
        {"composeNoteMenuItem", {"window:ComposeNote"}},
        {"captureScreenRecordingMenuItem", {"window:ScreenRecording"}},
        {"captureAndAnnotateMenuButton", {"capture:annotate"}},
        {"openHistoryWindowMenuItem", {"window:History"}},
        {"openSettingsWindowMenuItem", {"window:Settings"}},
        {"openAboutWindowMenuItem", {"window:About"}},
        {"helpMenuItem", {"url:" + CoreStrings::supportSite}},
        {"captureAndUploadMenu", {"capture:screen"}},
        {"captureAndUploadSelectionMenu", {"capture:selection"}},
        {"captureAndAnnotateMenu", {"capture:annotate"}},
        {"captureAndroidMenu", {"capture:android"}},
        {"captureiOSMenu", {"capture:ios"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        {
            // The list is cleared under the same lock that record takes, because selection
            // captures append from a worker thread.
            QMutexLocker lock(&m_mutex);
            m_events.clear();
        }
        openPopover();
        QAction *action = m_popover->findChild<QAction *>(QLatin1String(c.item));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isVisible());
        action->trigger();
        // Comparing the whole list, not just checking membership, also fails a case that starts
        // its operation twice or starts a second one; on failure the joined list is printed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return events() == c.events; }, waitMs)) << events().join(", ").toStdString();
        EXPECT_FALSE(popoverOpen());
        EXPECT_FALSE(m_host->getImageView()->isHighlighted());
    }
}

// These triggers work without opening the popover first; each must record exactly its one window
// event.
TEST_F(PopoverActionsTest, ButtonsAndTheSettingsNotification)
{
    struct Case {
        const char *what;
        std::function<void()> act;
        QString event;
    };
    const QList<Case> cases = {
        {"compose note button", [this] { child<QToolButton>("composeNoteButton")->click(); }, "window:ComposeNote"},
        {"screen recording button", [this] { child<QToolButton>("startScreenRecordingButton")->click(); },
         "window:ScreenRecording"},
        {"\"openSettingsWindow\"", [] { post(MenubarStrings::openSettingsWindow); }, "window:Settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QMutexLocker lock(&m_mutex);
            m_events.clear();
        }
        c.act();
        EXPECT_TRUE(QTest::qWaitFor([&] { return events() == QStringList{c.event}; }, waitMs));
    }
}

// Neither full-screen capture may record anything sooner than 450 ms after its item is triggered.
TEST_F(PopoverActionsTest, CapturesOfWhatIsOnScreenWaitForThePopoverToClose)
{
    for (const char *item : {"captureAndUploadMenu", "captureAndAnnotateMenu"}) {
        SCOPED_TRACE(item);
        {
            QMutexLocker lock(&m_mutex);
            m_events.clear();
        }
        QElapsedTimer sinceTrigger;
        sinceTrigger.start();
        m_popover->findChild<QAction *>(QLatin1String(item))->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !events().isEmpty(); }, waitMs));
        // The timer started just before the trigger, so a capture that ran at once would show an
        // elapsed time well under 450.
        EXPECT_GE(sinceTrigger.elapsed(), 450);
    }
}

TEST_F(PopoverActionsTest, MenuButtonOpensTheMainMenu)
{
    m_popover->show();
    child<QToolButton>("menuButton")->click();
    QMenu *menu = child<QMenu>("mainMenu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, waitMs));
    // Closed here so the popup does not outlive the test.
    menu->close();
}

// Built on its own, with no setCaptureActions call, the popover must hide its capture button and
// every capture action.
TEST(PopoverWithoutCaptures, CaptureActionsStayHidden)
{
    QVAppDelegate delegate;
    QVPopupViewController popover(delegate.connectionStore(), delegate, delegate);
    EXPECT_TRUE(popover.findChild<QWidget *>("captureScreenshotButton")->isHidden());
    for (const char *name : {"captureAndUploadMenu", "captureAndUploadSelectionMenu", "captureAndAnnotateMenu",
                             "captureAndAnnotateMenuButton", "captureAndroidMenu", "captureiOSMenu"})
        EXPECT_FALSE(popover.findChild<QAction *>(QLatin1String(name))->isVisible()) << name;
}

// The popover goes away while one of its own handlers or actions is still running.
TEST_F(PopoverActionsTest, DeletedWhileItsOwnCodeRuns)
{
    // Each case arranges for some handler to reset m_popover, then runs the action that sets that
    // handler off.
    struct Case {
        const char *what;
        std::function<void()> arrangeDeletion;
        std::function<void()> act;
    };
    NotificationCenter::Observer deleter;
    // deleteOn reassigns the single deleter handle, so at most one deleting observer is in place
    // at a time.
    const auto deleteOn = [&](const QString &name) {
        deleter = NotificationCenter::defaultCenter().addObserver(name,
                                                                  [this](const Notification &) { m_popover.reset(); });
    };
    // The connection has no context object, so Qt drops it when the popover that sends the signal
    // is destroyed.
    const auto deleteOnRefresh = [this] {
        QObject::connect(m_popover.get(), &QVPopupViewController::recentUploadsRefreshRequested,
                         [this] { m_popover.reset(); });
    };
    const QList<Case> cases = {
        {"the icon update on closing deletes it", [&] { deleteOn(CoreStrings::updateMenuBarIcon); },
         [] { post(CoreStrings::closePopover); }},
        {"a clipboard upload deletes it", [&] { deleteOn(CoreStrings::uploadClipboard); },
         [this] { m_popover->findChild<QAction *>("uploadFromClipboardMenuItem")->trigger(); }},
        {"the list rebuild after an upload deletes it", deleteOnRefresh, [] { post(CoreStrings::uploadEndDone); }},
        {"the list rebuild on opening deletes it", deleteOnRefresh, [] { post(MenubarStrings::popoverWillBeShown); }},
        {"the new active connection deletes it",
         [&] {
             // One saved connection plus an opening give the connections menu an entry 0; the
             // deleter goes in last, so only what follows this setup can delete the popover.
             saveConnections({{{CoreStrings::key, "A"}, {CoreStrings::name, "A"}}});
             post(MenubarStrings::popoverWillBeShown);
             deleteOn(CoreStrings::reloadConnectionsTable);
         },
         [this] { m_popover->updateActiveConnection(0); }},
        {"the help page deletes it", [this] { m_urls.onOpen = [this] { m_popover.reset(); }; },
         [this] { m_popover->findChild<QAction *>("helpMenuItem")->trigger(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh popover and host are made per case, since the previous case left m_popover null.
        makePopover();
        openPopover();
        c.arrangeDeletion();
        c.act();
        // A menu item's work runs after the menu's own event has returned.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_popover == nullptr; }, 1000));
        // After the deletion these notifications are posted once more and queued main-thread work
        // is flushed, so anything still aimed at the deleted popover runs within this case.
        for (const QString &name :
             {CoreStrings::closePopover, CoreStrings::uploadEndDone, UploadStrings::setUploadPercentage})
            post(name);
        MainThread::flush(5000);
        // Clearing both hooks keeps one case's deletion from firing during the next case.
        deleter.reset();
        m_urls.onOpen = nullptr;
    }
}
