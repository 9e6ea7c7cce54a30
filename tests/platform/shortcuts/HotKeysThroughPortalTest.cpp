#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/shortcuts/GlobalShortcuts.h"
#include "core/shortcuts/QVShortcut.h"
#include "core/SecureDefaults.h"
#include "core/shortcuts/ShortcutBinder.h"
#include "platform/shortcuts/HotKeys.h"
#include "platform/plist/UserDefaults.h"
#include "settings/ShortcutRecorder.h"
#include "tests/support/PortalEnvironment.h"
#include "tests/support/FakeDesktopPortal.h"
#include "tests/support/MainThread.h"
#include "tests/support/NotificationRecorder.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Without X11 (this suite runs offscreen) and with a desktop that binds shortcuts through its portal, the program's
// shortcuts go to the portal, and a press the portal reports runs them.
namespace {

const QKeyCombination ctrlAltU(Qt::ControlModifier | Qt::AltModifier, Qt::Key_U);
const QKeyCombination altShiftN(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_N);

// "trigger = description" of every shortcut the program has bound now, when it has one open session.
QStringList bound(const FakeDesktopPortal &portal)
{
    QStringList shortcuts;
    int sessions = 0;
    for (const FakeDesktopPortal::Session &session : portal.sessions()) {
        if (session.owner != QDBusConnection::sessionBus().baseService())
            continue;
        ++sessions;
        for (const FakeDesktopPortal::Shortcut &shortcut : session.shortcuts)
            shortcuts << QStringLiteral("%1 = %2").arg(shortcut.trigger, shortcut.description);
    }
    shortcuts.sort();
    return sessions <= 1 ? shortcuts : QStringList{QStringLiteral("%1 sessions").arg(sessions)};
}

class ThroughPortal : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(QTest::qWaitFor([] { return HotKeys::shared().means() != HotKeys::Means::Probing; }, 5000));
        ASSERT_EQ(HotKeys::shared().means(), HotKeys::Means::Portal);
    }

    void TearDown() override
    {
        if (!m_portal)
            return;
        for (const QKeyCombination combination : {ctrlAltU, altShiftN})
            HotKeys::shared().unregisterHotKey(combination);
        EXPECT_TRUE(bindsOnly({}));
        EXPECT_EQ(refusedSinceSetUp(), QStringList()) << "the program made calls the portal refuses";
    }

    bool bindsOnly(const QStringList &expected)
    {
        if (QTest::qWaitFor([&] { return bound(*m_portal) == expected; }, 5000))
            return true;
        ADD_FAILURE() << "bound: " << bound(*m_portal).join(", ").toStdString();
        return false;
    }

    // Presses the trigger and waits until the program has had the press and run what it runs later.
    void press(const QString &trigger)
    {
        m_portal->press(trigger);
        ASSERT_TRUE(m_portal->waitForDelivery(QDBusConnection::sessionBus()));
        QCoreApplication::sendPostedEvents();
        MainThread::flush(10000);
    }

    // Waits until the portal has handled every call the program made so far, those of a binding that starts on the
    // next turn of the event loop included: it answers one connection's calls in order.
    static void callsHandled()
    {
        QCoreApplication::sendPostedEvents();
        QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                          "/org/freedesktop/portal/desktop",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << "org.freedesktop.portal.GlobalShortcuts" << "version";
        QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(get));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 10000));
    }

    int m_presses = 0;
};


TEST_F(ThroughPortal, ARegisteredCombinationRunsWhenTheDesktopReportsItsPress)
{
    ASSERT_TRUE(HotKeys::shared().registerHotKey(ctrlAltU, "Upload", [this] { ++m_presses; }));
    EXPECT_TRUE(HotKeys::shared().isRegistered(ctrlAltU));
    ASSERT_TRUE(bindsOnly({"CTRL+ALT+u = Upload"}));
    press("CTRL+ALT+u");
    EXPECT_EQ(m_presses, 1);

    // A recorder has the focus: the press is the user recording it, not asking for the action.
    HotKeys::shared().setSuspended(true);
    press("CTRL+ALT+u");
    HotKeys::shared().setSuspended(false);
    EXPECT_EQ(m_presses, 1);

    HotKeys::shared().unregisterHotKey(ctrlAltU);
    EXPECT_FALSE(HotKeys::shared().isRegistered(ctrlAltU));
    ASSERT_TRUE(bindsOnly({}));
    press("CTRL+ALT+u");
    EXPECT_EQ(m_presses, 1);
}

// Start-up registers the commands and the connections one after another: the desktop gets them as one set.
TEST_F(ThroughPortal, TheCommandsAndConnectionsOfStartUpAreBoundTogether)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.plist"));
    SecureDefaults settings(defaults);
    settings.setSecret(SecureDefaults::defaultSecret());
    ConnectionStore store(settings);
    store.saveConnections({{"A", QVariantMap{{CoreStrings::key, "A"}, {CoreStrings::name, "Server A"}}},
                           {"B", QVariantMap{{CoreStrings::key, "B"},
                                             {CoreStrings::name, "Server B"},
                                             {"shortcutData", QVShortcut(Qt::Key_N, altShiftN.keyboardModifiers()).archive()}}}});
    store.setActiveConnection("A");
    defaults.setObject(CoreStrings::Shortcut::pasteboardUpload, QVShortcut(Qt::Key_U, ctrlAltU.keyboardModifiers()).archive());
    NotificationRecorder notifications;
    notifications.startRecording();
    {
        GlobalShortcuts shortcuts(settings, store);
        int uploads = 0;
        shortcuts.setCommandAction(CoreStrings::Shortcut::pasteboardUpload, [&uploads] { ++uploads; });
        const int created = m_portal->sessionsCreated();
        shortcuts.resetShortcutRegistration();
        shortcuts.registerConnectionShortcuts();
        ASSERT_TRUE(bindsOnly({"ALT+SHIFT+n = Ferrywing: Make Server B the active connection",
                               "CTRL+ALT+u = Ferrywing: Upload from Clipboard"}));
        EXPECT_EQ(m_portal->sessionsCreated(), created + 1);

        press("ALT+SHIFT+n");
        EXPECT_EQ(store.activeConnectionKey(), "B");
        ASSERT_EQ(notifications.delivered().size(), 1);
        EXPECT_EQ(notifications.delivered().first().title, "Server B is now active");
        press("CTRL+ALT+u");
        EXPECT_EQ(uploads, 1);

        // Registering the connections again, as the editor does after each change, binds nothing anew.
        shortcuts.registerConnectionShortcuts();
        callsHandled();
        EXPECT_EQ(m_portal->sessionsCreated(), created + 1);
    }
    HotKeys::shared().unregisterHotKey(altShiftN);
}

// The recorders of the panes bind through the portal too, from the recording on, without a word about the
// desktop's settings.
TEST_F(ThroughPortal, ARecordedShortcutIsBoundThroughThePortal)
{
    const QString key = CoreStrings::Shortcut::composeNote;
    UserDefaults::standard().remove(key);
    ShortcutBinder binder(SecureDefaults::shared());
    binder.bind(key, CoreStrings::Shortcut::descriptions.value(key), [this] { ++m_presses; });
    {
        ShortcutRecorder recorder("shortcutComposeNote", key, "Compose Note shortcut");
        EXPECT_EQ(recorder.toolTip(), QString());
        recorder.show();
        recorder.setFocus();
        QSignalSpy finished(&recorder, &ShortcutRecorder::editingFinished);
        QTest::keyClick(&recorder, Qt::Key_N, altShiftN.keyboardModifiers());
        ASSERT_TRUE(finished.wait(3000));
    }
    ASSERT_TRUE(bindsOnly({"ALT+SHIFT+n = Ferrywing: Compose Note"}));
    press("ALT+SHIFT+n");
    EXPECT_EQ(m_presses, 1);
    UserDefaults::standard().remove(key);
}

}  // namespace
