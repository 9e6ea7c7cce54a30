/*
 * Checks global hot keys against a real X server. In a normal run only InsideXvfb does any work:
 * it starts a virtual display and runs this binary's OnX11* tests again inside it with the marker
 * set, and the OnX11 tests skip wherever the marker is absent. The tests press keys through
 * xdotool and use settlesAt to count how often an action runs. They register combinations directly
 * through the shared HotKeys object, through a ShortcutBinder that follows stored settings, or
 * through GlobalShortcuts for connections. OnX11's TearDown unregisters both combinations
 * afterwards, so no grab carries over into the next test.
 */
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/shortcuts/GlobalShortcuts.h"
#include "core/shortcuts/QVShortcut.h"
#include "core/SecureDefaults.h"
#include "core/shortcuts/ShortcutBinder.h"
#include "platform/shortcuts/HotKeys.h"
#include "platform/plist/UserDefaults.h"
#include "settings/ShortcutRecorder.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/VirtualDisplay.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <functional>
#include <memory>

// Hot keys need a real X server: this suite starts Xvfb and runs the OnX11 tests of this program again inside it,
// pressing keys as a user would, through xdotool.
namespace {

const QKeyCombination altShiftU(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_U);
const QKeyCombination ctrlAltJ(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J);

// The marker VirtualDisplay::isInside checks. The outer run starts the display and the inner run
// does the tests.
constexpr const char *marker = "FERRYWING_SHORTCUTS_XVFB";

// Fails unless xdotool exits with 0 within 10000 ms. ASSERT_TRUE only returns from this helper, so
// a failed press marks the test failed but lets it continue; callers that must stop wrap the call
// in ASSERT_NO_FATAL_FAILURE.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000) && process.exitCode() == 0) << arguments.join(' ').toStdString();
}

void press(const QString &keys)
{
    xdotool({QStringLiteral("key"), keys});
}

// Gives the recorder the keyboard focus, presses the keys and waits until it has taken them.
void recordPress(ShortcutRecorder &recorder, const QString &keys)
{
    recorder.show();
    recorder.activateWindow();
    // The press goes to whatever window X has focused, so the recorder must be active before it is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&recorder));
    recorder.setFocus();
    // The spy exists before the press, so a signal emitted at once is not missed.
    QSignalSpy finished(&recorder, &ShortcutRecorder::editingFinished);
    press(keys);
    ASSERT_TRUE(finished.wait(3000)) << "the recorder saw no press";
}

// Waits for what a press runs, then a little longer, so that a second run would show too.
bool settlesAt(const std::function<int()> &count, int expected)
{
    // For an expected run, polls for up to 3000 ms until the count reaches it. A timeout is
    // ignored because the final comparison reports it. It then waits 300 ms more so that a
    // duplicate run shows. For zero there is nothing to poll, so it only waits 1000 ms. Example:
    // expected 1 and the action ran twice gives a count of 2 and false.
    if (expected > 0)
        (void)QTest::qWaitFor([&] { return count() >= expected; }, 3000);
    QTest::qWait(expected > 0 ? 300 : 1000);
    return count() == expected;
}

// Takes the counter by reference so each poll reads its current value; a copy would stay at the
// value it had at the call.
bool settlesAt(const int &count, int expected)
{
    return settlesAt([&count] { return count; }, expected);
}

class OnX11 : public testing::Test
{
protected:
    // Outside the virtual display there is no X server to grab keys from, so these tests are
    // skipped there.
    void SetUp() override
    {
        if (!VirtualDisplay::isInside(marker))
            GTEST_SKIP() << "runs inside the Xvfb of HotKeysTest.InsideXvfb";
    }

    // Unregisters both combinations whether or not the test registered them. HotKeys::shared() is
    // one object for the whole process, and a grab left behind would answer the next test's
    // presses.
    void TearDown() override
    {
        for (const QKeyCombination combination : {altShiftU, ctrlAltJ})
            HotKeys::shared().unregisterHotKey(combination);
    }

    // How often an action ran; tests set it back to 0 before a counted press.
    int m_presses = 0;
};

class OnX11Binder : public OnX11
{
protected:
    // Stores the archived QVShortcut bytes, or an invalid QVariant for no shortcut. The binder
    // must react to both, registering or releasing the hot key.
    void store(const QString &key, std::optional<QKeyCombination> combination)
    {
        m_defaults.setObject(key, combination ? QVariant(QVShortcut(combination->key(), combination->keyboardModifiers()).archive())
                                              : QVariant());
    }

    // Members are built in declaration order, each from the one before it: the folder holds the
    // plist file the defaults use, and the binder reads through m_settings.
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.plist")};
    SecureDefaults m_settings{m_defaults};
    ShortcutBinder m_binder{m_settings};
};

class OnX11Connections : public OnX11
{
protected:
    // Calls OnX11::SetUp first for the skip. Connection A has no shortcut and is active, while B
    // holds altShiftU, so a press that activates B shows as a change.
    void SetUp() override
    {
        OnX11::SetUp();
        m_settings.setSecret(SecureDefaults::defaultSecret());
        m_store.saveConnections({{"A", record("A", "Server A", std::nullopt)}, {"B", record("B", "Server B", altShiftU)}});
        m_store.setActiveConnection("A");
        m_recorder.startRecording();
    }

    // The shortcutData field is added only when a combination is given, so nullopt stores a
    // connection without a shortcut.
    static QVariantMap record(const QString &key, const QString &name, std::optional<QKeyCombination> combination)
    {
        QVariantMap fields{{CoreStrings::key, key}, {CoreStrings::name, name}};
        if (combination)
            fields.insert("shortcutData", QVShortcut(combination->key(), combination->keyboardModifiers()).archive());
        return fields;
    }

    // Each activation is expected to deliver one notification, so the number delivered stands for
    // the number of activations.
    int activations() const { return int(m_recorder.delivered().size()); }

    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.plist")};
    SecureDefaults m_settings{m_defaults};
    ConnectionStore m_store{m_settings};
    GlobalShortcuts m_shortcuts{m_settings, m_store};
    NotificationRecorder m_recorder;
};


// Skips inside the virtual display, where it would otherwise start another one. It also skips
// rather than fails when Xvfb or xdotool is missing.
TEST(HotKeysTest, InsideXvfb)
{
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh --test)";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.start(QSize(640, 480)));

    // The result of the inner run decides this test; only tests matching OnX11* run inside.
    EXPECT_TRUE(display.runsTestsInside("OnX11*", marker, 10, 240000));
}

// Num Lock and Caps Lock change the state a press carries, not what the user meant.
TEST_F(OnX11, APressRunsTheActionOnceWhateverTheLockKeys)
{
    ASSERT_TRUE(HotKeys::shared().registerHotKey(altShiftU, "test", [this] { ++m_presses; }));
    // Each case names the lock keys toggled before the press. They are pressed again afterwards to
    // toggle them back, so each case leaves the locks as it found them.
    const std::pair<const char *, QStringList> locks[] = {
        {"no lock", {}}, {"Num Lock", {"Num_Lock"}}, {"Caps Lock", {"Caps_Lock"}}, {"both", {"Num_Lock", "Caps_Lock"}}};
    for (const auto &[what, keys] : locks) {
        m_presses = 0;
        for (const QString &key : keys)
            press(key);
        press("alt+shift+u");
        EXPECT_TRUE(settlesAt(m_presses, 1)) << what << ": " << m_presses << " presses";
        for (const QString &key : keys)
            press(key);
    }
    // Alt+U without Shift must not match: the modifiers are compared, not only the key.
    m_presses = 0;
    press("alt+u");
    EXPECT_TRUE(settlesAt(m_presses, 0)) << "another combination of the key ran the action";
}

TEST_F(OnX11, RegisteringAgainReplacesAndUnregisteringReleases)
{
    int replaced = 0;
    ASSERT_TRUE(HotKeys::shared().registerHotKey(altShiftU, "test", [this] { ++m_presses; }));
    // Registering the same combination again replaces the action rather than adding one, so only
    // the second counter moves.
    ASSERT_TRUE(HotKeys::shared().registerHotKey(altShiftU, "test", [&replaced] { ++replaced; }));
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(replaced, 1));
    EXPECT_EQ(m_presses, 0);

    // After unregistering, the press reaches no action and the count stays at 1.
    HotKeys::shared().unregisterHotKey(altShiftU);
    EXPECT_FALSE(HotKeys::shared().isRegistered(altShiftU));
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(replaced, 1));
}

// Taking a combination that is already a hot key, to move it to another command or record it again.
TEST_F(OnX11, ARecorderWithTheFocusRecordsAHotKeyInsteadOfRunningIt)
{
    ASSERT_TRUE(HotKeys::shared().registerHotKey(altShiftU, "test", [this] { ++m_presses; }));
    auto recorder = std::make_unique<ShortcutRecorder>("shortcutView", QString(), QStringLiteral("shortcut"));
    ASSERT_NO_FATAL_FAILURE(recordPress(*recorder, "alt+shift+u"));
    EXPECT_EQ(recorder->shortcutData(), QVShortcut(Qt::Key_U, Qt::AltModifier | Qt::ShiftModifier).archive());
    EXPECT_EQ(m_presses, 0);

    // Destroying the recorder must give the grab back, so the same press then runs the action.
    recorder.reset();
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(m_presses, 1)) << "the hot key stayed off after the recorder went";
}

TEST_F(OnX11, ACombinationAnotherProgramHoldsIsRefused)
{
    // A second X connection plays the other program. It grabs Ctrl plus Mod1 with J on the root
    // window, which is the combination ctrlAltJ asks for when Mod1 is Alt.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    // Returns an allocated list of keycodes for the keysym; the first is used and the list is
    // freed with std::free.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'j');
    ASSERT_NE(codes, nullptr);
    const xcb_keycode_t j = codes[0];
    std::free(codes);
    xcb_key_symbols_free(symbols);
    // xcb_request_check blocks until the server answers the grab; a null error means the other
    // connection now holds the keys.
    xcb_generic_error_t *error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, j,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    // X lets only one client grab a key and modifier set on a window, so registering must fail and
    // leave nothing registered.
    EXPECT_FALSE(HotKeys::shared().registerHotKey(ctrlAltJ, "test", [this] { ++m_presses; }));
    EXPECT_FALSE(HotKeys::shared().isRegistered(ctrlAltJ));
    xcb_disconnect(other);
    // The server lets go of a closed connection's grabs on its own time.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return HotKeys::shared().registerHotKey(ctrlAltJ, "test", [this] { ++m_presses; }); }, 5000));
}

TEST_F(OnX11Binder, FollowsTheSettingAsItChanges)
{
    // With no stored value, binding registers nothing, so the first press must not run the action.
    m_binder.bind("pasteboardUploadShortcut", "test", [this] { ++m_presses; });
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(m_presses, 0)) << "bound without a stored shortcut";

    // Storing a value makes the binder register it without another bind call.
    store("pasteboardUploadShortcut", altShiftU);
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(m_presses, 1));

    // Changing the setting must release the earlier combination, not keep both.
    store("pasteboardUploadShortcut", ctrlAltJ);
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(m_presses, 1)) << "the earlier shortcut still ran the action";
    EXPECT_FALSE(HotKeys::shared().isRegistered(altShiftU));
    press("ctrl+alt+j");
    EXPECT_TRUE(settlesAt(m_presses, 2));

    store("pasteboardUploadShortcut", std::nullopt);
    EXPECT_FALSE(HotKeys::shared().isRegistered(ctrlAltJ));
}

TEST_F(OnX11Binder, BindingTwiceStillRunsOncePerPress)
{
    store("captureScreenShortcut", altShiftU);
    // The second bind of the same key replaces the first; had both registered, the press would
    // count 2.
    m_binder.bind("captureScreenShortcut", "test", [this] { ++m_presses; });
    m_binder.bind("captureScreenShortcut", "test", [this] { ++m_presses; });
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(m_presses, 1));

    m_binder.unbind("captureScreenShortcut");
    EXPECT_FALSE(HotKeys::shared().isRegistered(altShiftU));
}

// Another program writing the settings file, as a script or a second process would.
TEST_F(OnX11Binder, FollowsAShortcutAnotherProgramStores)
{
    // Called before the binding and the outside write, so a change made through another
    // UserDefaults on the same file reaches the binder.
    m_defaults.followExternalChanges();
    m_binder.bind("composeNoteShortcut", "test", [this] { ++m_presses; });
    {
        // A separate UserDefaults on the same file stands for the other program; its scope ends
        // before the wait.
        UserDefaults otherProgram(m_defaults.filePath());
        otherProgram.setObject("composeNoteShortcut", QVShortcut(Qt::Key_U, Qt::AltModifier | Qt::ShiftModifier).archive());
    }
    // The change arrives asynchronously, so the test waits up to 5000 ms for the registration
    // before pressing.
    ASSERT_TRUE(QTest::qWaitFor([] { return HotKeys::shared().isRegistered(altShiftU); }, 5000));
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(m_presses, 1));
}

TEST_F(OnX11Connections, AConnectionsShortcutMakesItActiveOnce)
{
    // Registering the connection shortcuts twice must not add a second action for the same press.
    m_shortcuts.registerConnectionShortcuts();
    m_shortcuts.registerConnectionShortcuts();
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt([this] { return activations(); }, 1));
    EXPECT_EQ(m_store.activeConnectionKey(), "B");
    ASSERT_EQ(m_recorder.delivered().size(), 1);
    // One press gives exactly one "is now active" notification and one reloadConnectionsTable
    // posting.
    EXPECT_EQ(m_recorder.delivered().first().title, "Server B is now active");
    EXPECT_EQ(m_recorder.posted(CoreStrings::reloadConnectionsTable).size(), 1);

    // B is already active, so pressing its shortcut again must not announce it again.
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt([this] { return activations(); }, 1)) << "the active connection was announced again";
}

TEST_F(OnX11Connections, ANewShortcutOrADeleteReleasesTheOldHotKey)
{
    m_shortcuts.registerConnectionShortcuts();
    ASSERT_TRUE(HotKeys::shared().isRegistered(altShiftU));
    // Changing B's stored combination and registering again must move the grab from altShiftU to
    // ctrlAltJ.
    QVariantMap connections = m_store.getConnections();
    connections["B"] = record("B", "Server B", ctrlAltJ);
    m_store.saveConnections(connections);
    m_shortcuts.registerConnectionShortcuts();
    EXPECT_FALSE(HotKeys::shared().isRegistered(altShiftU));
    EXPECT_TRUE(HotKeys::shared().isRegistered(ctrlAltJ));

    // Unregistering B's shortcut releases ctrlAltJ, so pressing it activates nothing.
    m_shortcuts.unregisterShortcutForConnection("B");
    EXPECT_FALSE(HotKeys::shared().isRegistered(ctrlAltJ));
    press("ctrl+alt+j");
    EXPECT_TRUE(settlesAt([this] { return activations(); }, 0));
}

// A command and a connection on one combination (stored before the recorders refused that): a press runs the one
// that took it last, letting one go leaves the keys to the other, and a recorder refuses the combination.
TEST_F(OnX11Connections, ACommandAndAConnectionOnOneCombination)
{
    m_defaults.setObject(CoreStrings::Shortcut::pasteboardUpload,
                         QVShortcut(Qt::Key_U, Qt::AltModifier | Qt::ShiftModifier).archive());
    // resetShortcutRegistration registers the command first. The connection shortcuts registered
    // after it take the same combination, so the press activates B and the command does not run.
    m_shortcuts.setCommandAction(CoreStrings::Shortcut::pasteboardUpload, [this] { ++m_presses; });
    m_shortcuts.resetShortcutRegistration();
    m_shortcuts.registerConnectionShortcuts();
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt([this] { return activations(); }, 1));
    EXPECT_EQ(m_presses, 0);

    // Clearing B's shortcut and registering again hands the keys back to the command.
    QVariantMap connections = m_store.getConnections();
    connections["B"] = record("B", "Server B", std::nullopt);
    m_store.saveConnections(connections);
    m_shortcuts.registerConnectionShortcuts();
    press("alt+shift+u");
    EXPECT_TRUE(settlesAt(m_presses, 1)) << "clearing the connection's shortcut freed the command's keys";

    auto recorder = std::make_unique<ShortcutRecorder>("shortcutView", QString(), QStringLiteral("shortcut"));
    // A recorder held for connection A refuses a combination the command holds, so it stores and
    // shows nothing.
    recorder->setHolder(GlobalShortcuts::connectionHolder("A"));
    ASSERT_NO_FATAL_FAILURE(recordPress(*recorder, "alt+shift+u"));
    EXPECT_TRUE(recorder->shortcutData().isEmpty()) << "a combination the command holds was recorded for a connection";
    EXPECT_TRUE(recorder->keySequence().isEmpty());
}

}  // namespace
