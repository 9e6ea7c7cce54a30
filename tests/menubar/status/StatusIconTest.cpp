/*
 * Checks how the controller picks and shows its status icon: the names for each state and colour
 * scheme, the icons set in answer to notifications, the two-second hold of success and error
 * icons, and the order of steps when an upload ends. The fixture wakes the controller with a
 * factory that returns a FakeStatusItem, and keeps a raw pointer to it and the two icons it was
 * created with. A RecordingStarter takes uploads without starting them. The colour scheme is
 * switched through a fake appearance portal on the session bus, and cases that need it are skipped
 * when there is none. Cases that depend on the two-second timer run through inIconTime, which
 * retries them when the machine was too slow.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppController.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "platform/desktop/AppearanceMonitor.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/TestPeers.h"
#include "tests/support/TimerOrder.h"
#include "tests/menubar/status/FakeAppearancePortal.h"
#include "tests/menubar/status/TrayFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace {

// The controller's view of the status item: what it was last given.
class FakeStatusItem : public StatusItemView
{
public:
    void setImage(const QIcon &image) override { m_image = image; }
    // Counts draw requests, so a test can tell the item was asked to redraw and not just given an
    // image.
    void drawRectWithImage() override { ++m_redraws; }

    QIcon m_image;
    int m_redraws = 0;
};

// How long a success or error icon shows, and a moment within that time.
constexpr int twoSeconds = 2000;
// Ten milliseconds short of twoSeconds: the last check at which the first icon must still be up.
constexpr int justBeforeTwoSeconds = 1990;

// Every name that must have an image: menu-alt once, then for each of menu and menu-dark the
// plain, -nonet, -success and -error names plus eleven percentages from 0 to 100 in tens, such as
// menu-dark-40. That makes 1 + 2 × 15 = 31 names.
const QStringList everyIconName = [] {
    QStringList names{"menu-alt"};
    for (const QString &prefix : {QStringLiteral("menu"), QStringLiteral("menu-dark")}) {
        names << prefix << prefix + "-nonet" << prefix + "-success" << prefix + "-error";
        for (int percent = 0; percent <= 100; percent += 10)
            names << QStringLiteral("%1-%2").arg(prefix).arg(percent);
    }
    return names;
}();

class StatusIconTest : public TrayFixture
{
protected:
    void SetUp() override
    {
        TrayFixture::SetUp();
        // Starts each test on the light scheme; when there is no portal this does nothing, and the
        // dark cases skip themselves.
        setDark(false);
        // The controller gets the item itself; the fixture keeps a raw pointer for reading what
        // the item was given.
        m_controller.awakeFromNib([this](const QIcon &image, const QIcon &alternateImage) {
            m_createdWith = {image, alternateImage};
            auto item = std::make_unique<FakeStatusItem>();
            m_item = item.get();
            return item;
        });
    }

    // Whether the steps of a case so far came within the first icon's two seconds.
    using InTime = std::function<bool()>;

    // Runs a case whose steps must come before the icon it shows first has had its two seconds: a machine that holds
    // the test back longer than that leaves the case untried, and it runs again, a few times at most. The case says
    // whether it was tried, and looks at the icon only then.
    void inIconTime(const QString &what, const std::function<bool(const InTime &)> &runCase)
    {
        constexpr int attempts = 5;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            QElapsedTimer taken;
            taken.start();
            // The clock starts again with each attempt, so a slow earlier attempt does not count
            // against this one.
            if (runCase([&taken] { return taken.elapsed() < justBeforeTwoSeconds; }))
                return;
            // Lets the icon timers of the abandoned attempt run out, so they cannot change the
            // icon during the next attempt.
            TimerOrder::waitPast(twoSeconds);
        }
        ADD_FAILURE() << what.toStdString() << ": the machine held the test back past the icon's time " << attempts
                      << " times";
    }

    // Switches the desktop's scheme and waits until the change has come back over the bus.
    static bool setDark(bool dark)
    {
        // Returns false only when no portal is available; callers pass that to SKIP_WITHOUT_PEER,
        // which names the bus the portal needs.
        FakeAppearancePortal *portal = FakeAppearancePortal::shared();
        if (!portal)
            return false;
        bool arrived = false;
        // Connected before the monitor starts and the scheme switches, so the change cannot come
        // back before anyone listens. It is disconnected after the wait because the slot holds a
        // reference to the local flag.
        const QMetaObject::Connection connection =
            QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, [&arrived] { arrived = true; });
        AppearanceMonitor::shared().start();
        portal->setDark(dark);
        EXPECT_TRUE(waitFor([&arrived] { return arrived; }, 3000));
        QObject::disconnect(connection);
        return true;
    }

    void post(const QString &name, const QVariantMap &userInfo = {})
    {
        NotificationCenter::defaultCenter().post(name, userInfo);
        // Flushing lets handlers queued by the post run before the caller looks at the icon.
        flushMainThread();
    }

    QTemporaryDir m_storeFolder;
    HistoryStore m_history{m_storeFolder.filePath("History.sqlite")};
    RecordingStarter m_uploads;
    QVAppController m_controller{m_history, m_uploads};
    FakeStatusItem *m_item = nullptr;
    QPair<QIcon, QIcon> m_createdWith;
};


TEST_F(StatusIconTest, EveryStateHasItsImageAndDarkPanelsTheirOwn)
{
    for (const QString &name : everyIconName)
        EXPECT_FALSE(QVAppController::imageNamed(name).isNull()) << name.toStdString();
    // An unknown name gives a null icon rather than a fallback image.
    EXPECT_TRUE(QVAppController::imageNamed("menu-unknown").isNull());
    EXPECT_FALSE(m_createdWith.first.isNull());
    EXPECT_FALSE(m_createdWith.second.isNull());

    struct Case {
        bool dark;
        QString state;
        QString name;
    };
    // Only alt has no dark variant: it stays menu-alt on a dark panel, while a percentage such as
    // 0 becomes menu-dark-0.
    const QList<Case> cases = {
        {false, "", "menu"},           {false, "alt", "menu-alt"},         {false, "40", "menu-40"},
        {false, "nonet", "menu-nonet"}, {true, "", "menu-dark"},            {true, "alt", "menu-alt"},
        {true, "0", "menu-dark-0"},     {true, "success", "menu-dark-success"},
    };
    for (const Case &c : cases) {
        SKIP_WITHOUT_PEER(setDark(c.dark), "the session bus for the appearance portal (DBUS_SESSION_BUS_ADDRESS)");
        EXPECT_EQ(delegate().getIconName(c.state), c.name) << c.dark << " " << c.state.toStdString();
    }
}

TEST_F(StatusIconTest, NotificationsSetTheIconOfTheCurrentState)
{
    struct Case {
        const char *what;
        bool online;
        bool uploading;
        QString notification;
        QVariantMap userInfo;
        QString icon;
        QString cachedPercentage;
    };
    // The cases run in order on shared state, so the cached case replays the 50 from the case
    // before it, and the cached percentage stays 0 after the nan case. Percentages round to the
    // nearest ten whether given as text or as a number: 44 goes to 40, 45 to 50, 1e9 is held at
    // 100 and nan gives 0.
    const QList<Case> cases = {
        {"idle", true, false, CoreStrings::updateMenuBarIcon, {}, "menu", ""},
        {"uploading", true, true, CoreStrings::updateMenuBarIcon, {}, "menu-0", ""},
        {"offline", false, false, CoreStrings::updateMenuBarIcon, {}, "menu-nonet", ""},
        {"offline while uploading", false, true, CoreStrings::updateMenuBarIcon, {}, "menu-nonet", ""},
        {"session starts", true, false, CoreStrings::uploadStart, {}, "menu-alt", ""},
        {"44 rounds down", true, true, CoreStrings::updateMenuBarIconWithPercentage, {{"percentage", "44"}}, "menu-40", "40"},
        {"45 rounds up", true, true, CoreStrings::updateMenuBarIconWithPercentage, {{"percentage", 45}}, "menu-50", "50"},
        {"cached after the popover closes", true, true, CoreStrings::updateMenuBarIconWithCachedPercentage, {}, "menu-50", "50"},
        {"beyond 100", true, true, CoreStrings::updateMenuBarIconWithPercentage, {{"percentage", "1e9"}}, "menu-100", "100"},
        {"not a number", true, true, CoreStrings::updateMenuBarIconWithPercentage, {{"percentage", "nan"}}, "menu-0", "0"},
        {"light name for success", true, false, CoreStrings::setStatusMenubarIcon, {{"iconName", "menu-success"}}, "menu-success", "0"},
        {"unknown name, no image", true, false, CoreStrings::setStatusMenubarIcon, {{"iconName", "menu-gone"}}, "menu-gone", "0"},
    };
    for (const Case &c : cases) {
        setOnline(c.online);
        setUploading(c.uploading);
        const int redraws = m_item->m_redraws;
        post(c.notification, c.userInfo);
        EXPECT_EQ(m_controller.iconName(), c.icon) << c.what;
        // Only the unknown name leaves the item with a null image, yet that name is still taken as
        // the current one.
        EXPECT_EQ(m_item->m_image.isNull(), c.icon == "menu-gone") << c.what;
        // Every notification asks for a redraw, even when the icon is unchanged.
        EXPECT_GT(m_item->m_redraws, redraws) << c.what;
        EXPECT_EQ(m_controller.cachedPercentage(), c.cachedPercentage) << c.what;
    }
    setUploading(false);
    // uploadStart marks an upload as under way in the settings even when the fixture had set it
    // off.
    post(CoreStrings::uploadStart);
    EXPECT_TRUE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));
}

// The tray renders every icon it is given into Qt's pixmap cache: a second upload must hand it the icons of the first,
// not new ones that add to that cache.
TEST_F(StatusIconTest, EveryUploadShowsTheSameIconsAsTheFirst)
{
    setOnline(true);
    // Collects the cache key of each icon one upload shows: one at its start, eleven for 0 to 100
    // percent and one when idle again, thirteen in all.
    const auto oneUpload = [this] {
        QList<qint64> shown;
        setUploading(true);
        post(CoreStrings::uploadStart);
        shown << m_item->m_image.cacheKey();
        for (int percent = 0; percent <= 100; percent += 10) {
            post(CoreStrings::updateMenuBarIconWithPercentage, {{"percentage", percent}});
            shown << m_item->m_image.cacheKey();
        }
        setUploading(false);
        post(CoreStrings::updateMenuBarIcon);
        shown << m_item->m_image.cacheKey();
        return shown;
    };
    const QList<qint64> first = oneUpload();
    EXPECT_EQ(oneUpload(), first);
    // The idle icon at the end must be the very icon the item was created with.
    EXPECT_EQ(m_item->m_image.cacheKey(), m_createdWith.first.cacheKey());
}

TEST_F(StatusIconTest, SuccessAndErrorShowForTwoSecondsThenTheCurrentState)
{
    struct Case {
        bool dark;
        bool uploadingAfterwards;
        QString iconName;
        QString shown;
        QString after;
    };
    const QList<Case> cases = {
        {false, false, "menu-error", "menu-error", "menu"},
        {true, false, "menu-success", "menu-dark-success", "menu-dark"},
        {false, true, "menu-success", "menu-success", "menu-0"},
    };
    for (const Case &c : cases) {
        SKIP_WITHOUT_PEER(setDark(c.dark), "the session bus for the appearance portal (DBUS_SESSION_BUS_ADDRESS)");
        inIconTime(c.iconName, [&](const InTime &inTime) {
            // Set up before the post with the shorter delay, while past is set up after it with
            // twoSeconds, so past's delay counts from the moment the icon was set.
            TimerOrder::Check within(justBeforeTwoSeconds, [&] { return m_controller.iconName() == c.shown; });
            post(CoreStrings::setStatusMenubarIcon, {{"iconName", c.iconName}});
            TimerOrder::Check past(twoSeconds, [&] { return m_controller.iconName() == c.after; });
            const QString shown = m_controller.iconName();
            // Changed only after the icon is set, so the icon shown at once is the success or
            // error one. The state to return to is read when the time runs out, and uploading
            // gives menu-0.
            setUploading(c.uploadingAfterwards);
            // A slow attempt returns without checking anything, so inIconTime runs it again.
            if (!inTime())
                return false;
            EXPECT_EQ(shown, c.shown);
            EXPECT_TRUE(within.result()) << m_controller.iconName().toStdString();
            EXPECT_TRUE(past.result()) << m_controller.iconName().toStdString();
            return true;
        });
    }
}

// A failed upload cleans up and the next file of the queue starts within the error icon's time; the files of a queue
// that end within a success's time do not make it longer; an error within a success's time is shown at once, for its
// own time.
TEST_F(StatusIconTest, SuccessAndErrorKeepTheirTimeAgainstWhatFollowsThem)
{
    struct Case
    {
        const char *what;
        QString first;
        QString notification;
        QVariantMap userInfo;
        QString shown;
        QString whenTheFirstTimeEnds;
    };
    const QVariantMap success{{"iconName", "menu-success"}};
    const QVariantMap error{{"iconName", "menu-error"}};
    // Each case sets a first icon, then posts one more notification within its time. Only an error
    // after a success takes over at once, with its own two seconds, so it is still up when the
    // first time ends. Every other case waits out the first icon's time and then shows the state.
    const QList<Case> cases = {
        {"state after an error", "menu-error", CoreStrings::updateMenuBarIcon, {}, "menu-error", "menu-0"},
        {"next upload after an error", "menu-error", CoreStrings::uploadStart, {}, "menu-error", "menu-0"},
        {"progress after an error",
         "menu-error",
         CoreStrings::updateMenuBarIconWithPercentage,
         {{"percentage", 30}},
         "menu-error",
         "menu-0"},
        {"success after an error", "menu-error", CoreStrings::setStatusMenubarIcon, success, "menu-error", "menu-0"},
        {"error after an error", "menu-error", CoreStrings::setStatusMenubarIcon, error, "menu-error", "menu-0"},
        {"uploadEnd after a success",
         "menu-success",
         CoreStrings::uploadEnd,
         {{"identifier", "id"}},
         "menu-success",
         "menu-0"},
        {"success after a success", "menu-success", CoreStrings::setStatusMenubarIcon, success, "menu-success",
         "menu-0"},
        {"error after a success", "menu-success", CoreStrings::setStatusMenubarIcon, error, "menu-error", "menu-error"},
    };
    setOnline(true);
    for (const Case &c : cases) {
        inIconTime(c.what, [&](const InTime &inTime) {
            // Uploading is off while the notifications are posted and on afterwards, so menu-0 can
            // only come from reading the state when the times end.
            setUploading(false);
            TimerOrder::Check within(justBeforeTwoSeconds, [&] { return m_controller.iconName() == c.shown; });
            post(CoreStrings::setStatusMenubarIcon, {{"iconName", c.first}});
            TimerOrder::Check firstTimeEnded(twoSeconds,
                                             [&] { return m_controller.iconName() == c.whenTheFirstTimeEnds; });
            post(c.notification, c.userInfo);
            // Set up after the second post, so it also covers an error's time that began with that
            // post.
            TimerOrder::Check allTimesEnded(twoSeconds, [&] { return m_controller.iconName() == "menu-0"; });
            const QString shown = m_controller.iconName();
            setUploading(true);
            if (!inTime())
                return false;
            EXPECT_EQ(shown, c.shown) << c.what;
            EXPECT_TRUE(within.result()) << c.what << ": " << m_controller.iconName().toStdString();
            EXPECT_TRUE(firstTimeEnded.result()) << c.what << ": " << m_controller.iconName().toStdString();
            EXPECT_TRUE(allTimesEnded.result()) << c.what << ": " << m_controller.iconName().toStdString();
            return true;
        });
    }
}

TEST_F(StatusIconTest, SwitchingToADarkPanelChangesTheIdleIconAtOnce)
{
    post(CoreStrings::updateMenuBarIcon);
    ASSERT_EQ(m_controller.iconName(), "menu");
    SKIP_WITHOUT_PEER(setDark(true), "the session bus for the appearance portal (DBUS_SESSION_BUS_ADDRESS)");
    // No notification is posted: the scheme change alone must update the idle icon.
    EXPECT_TRUE(waitFor([&] { return m_controller.iconName() == "menu-dark"; }, 3000));
    // Puts the light scheme back and waits for it to arrive, so the check below sees the change.
    setDark(false);
    EXPECT_TRUE(waitFor([&] { return m_controller.iconName() == "menu"; }, 3000));
}

TEST_F(StatusIconTest, FinishedUploadIsStoredThenTheNextQueuedFileStartsBeforeTheHistoryReloads)
{
    struct Case {
        const char *what;
        QVariantMap record;
        int rows;
        int alerts;
    };
    const QList<Case> cases = {
        {"storable", {{"identifier", "id-1"}, {"originalFilename", "a.png"}, {"url", "https://x/a.png"}}, 1, 0},
        // A value no archive can hold: the upload stays a success and the queue goes on.
        {"not archivable", {{"identifier", "id-2"}, {"originalFilename", "b.png"}, {"size", QVariant(QSize(1, 1))}}, 0, 1},
    };
    for (const Case &c : cases) {
        // Cleared for each case, since the store, the alerts, the recorded uploads and the posted
        // names carry over from the case before.
        m_history.clearDatabase();
        clearAlerts();
        m_uploads.uploads.clear();
        setUploading(true);
        setQueue({"/next.png", "/later.png"});
        UserDefaults::standard().setObject(CoreSettings::connectionKeyForCurrentUploadSession.key, "session-key");
        clearPosted();

        NotificationCenter::defaultCenter().post(CoreStrings::uploadEnd, c.record);
        // Taken before the main thread is flushed, so it holds only what was posted while
        // uploadEnd was being handled; the history reload comes after.
        const QStringList synchronous = postedNames();
        flushMainThread();

        EXPECT_EQ(m_history.uploadHistory().size(), c.rows) << c.what;
        if (c.rows == 1) {
            // The store adds a valid date that the posted record did not carry.
            const QVariantMap stored = *m_history.uploadHistory().first().record();
            EXPECT_TRUE(stored.value("date").toDateTime().isValid()) << c.what;
            EXPECT_EQ(stored.value("url"), c.record.value("url")) << c.what;
        }
        EXPECT_EQ(alerts().size(), c.alerts) << c.what;
        EXPECT_EQ(synchronous, QStringList({"uploadEnd", "uploadEndDone", "setStatus", "uploadQueue"})) << c.what;
        EXPECT_EQ(postedNames().last(), "reloadHistory") << c.what;
        EXPECT_EQ(posted("setStatus").first().userInfo.value("text"), "Successfully uploaded!") << c.what;
        EXPECT_FALSE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key)) << c.what;
        // Exactly one next upload starts. It takes the first queued file and the session's
        // connection key, and the queue keeps the rest.
        ASSERT_EQ(m_uploads.uploads.size(), 1) << c.what;
        EXPECT_EQ(m_uploads.uploads.first().path, "/next.png") << c.what;
        EXPECT_EQ(m_uploads.uploads.first().connectionKey, "session-key") << c.what;
        EXPECT_EQ(queue(), QStringList{"/later.png"}) << c.what;
        // Idle, matching isUploading being off above.
        EXPECT_EQ(m_controller.iconName(), "menu") << c.what;
    }
}

}  // namespace
