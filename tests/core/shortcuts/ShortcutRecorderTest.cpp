/*
 * Tests the shortcut recorder against the standard UserDefaults. Each fixture test starts with
 * Ctrl+K stored under the pasteboard upload key before the recorder is built, so the recorder
 * shows it; TearDown removes the setting. Recordings are key clicks sent to the focused recorder,
 * and record waits for editingFinished before the test reads the setting. The last test checks
 * that the general settings pane builds its three recorders with the right keys and names.
 */
#include "core/CoreStrings.h"
#include "core/app/QVAppDelegate.h"
#include "core/shortcuts/QVShortcut.h"
#include "platform/shortcuts/HotKeys.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/QVSettings_SettingsViewController.h"
#include "settings/ShortcutRecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The one setting every fixture test reads and writes.
const QString key = CoreStrings::Shortcut::pasteboardUpload;

QByteArray stored()
{
    return UserDefaults::standard().object(key).toByteArray();
}

class ShortcutRecorderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::standard().setObject(key, QVShortcut(Qt::Key_K, Qt::ControlModifier).archive());
        m_recorder = std::make_unique<ShortcutRecorder>("shortcutView", key, QStringLiteral("shortcut"));
        m_recorder->show();
        m_recorder->setFocus();
    }

    void TearDown() override { UserDefaults::standard().remove(key); }

    // The recorder ends a recording a moment after the last key.
    void record(Qt::Key keyPressed, Qt::KeyboardModifiers modifiers)
    {
        QSignalSpy finished(m_recorder.get(), &ShortcutRecorder::editingFinished);
        QTest::keyClick(m_recorder.get(), keyPressed, modifiers);
        ASSERT_TRUE(finished.wait(3000));
    }

    std::unique_ptr<ShortcutRecorder> m_recorder;
};


TEST_F(ShortcutRecorderTest, ShowsTheStoredShortcutAndStoresWhatIsRecorded)
{
    EXPECT_EQ(m_recorder->keySequence(), QKeySequence("Ctrl+K"));
    record(Qt::Key_U, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(stored(), QVShortcut(Qt::Key_U, Qt::AltModifier | Qt::ShiftModifier).archive());
    EXPECT_EQ(m_recorder->shortcutData(), stored());
}

TEST_F(ShortcutRecorderTest, AShortcutThatWouldTakeAKeyFromTypingIsRefused)
{
    const QByteArray before = stored();
    // A letter alone or with Shift is refused. The stored bytes and the shown Ctrl+K stay,
    // although the recording still ends, since record asserts editingFinished.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        record(Qt::Key_U, modifiers);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(m_recorder->keySequence(), QKeySequence("Ctrl+K"));
    }
}

TEST_F(ShortcutRecorderTest, ClearingRemovesTheSetting)
{
    // Clearing removes the value rather than emptying it, so the setting reads back invalid.
    m_recorder->clear();
    EXPECT_FALSE(UserDefaults::standard().object(key).isValid());
    EXPECT_TRUE(m_recorder->shortcutData().isEmpty());
}

// Without X11 and a portal that binds shortcuts, no program can take keys: the recorder names the command for the
// desktop's own settings instead.
TEST_F(ShortcutRecorderTest, WithoutX11TheRecorderNamesTheCommand)
{
    // HotKeys settles on its means asynchronously, so the test waits up to 5000 ms for None before
    // reading the tooltip.
    ASSERT_TRUE(QTest::qWaitFor([] { return HotKeys::shared().means() == HotKeys::Means::None; }, 5000));
    EXPECT_TRUE(m_recorder->toolTip().contains("ferrywing --command pasteboardUploadShortcut"));
}

// The screenshot and mirroring panes' recorders are checked with those panes.
TEST(ShortcutRecorders, TheGeneralPaneRecordsItsThreeCommands)
{
    QVAppDelegate delegate;
    QVSettings_SettingsViewController general(delegate);
    const std::tuple<const char *, QString, QString> recorders[] = {
        {"shortcutView", "pasteboardUploadShortcut", "Upload from Clipboard shortcut"},
        {"shortcutRecording", "screenRecordingShortcut", "Start Screen Recording shortcut"},
        {"shortcutComposeNote", "composeNoteShortcut", "Compose Note shortcut"},
    };
    for (const auto &[name, settingsKey, accessibleName] : recorders) {
        // Recorders are found by object name. Each must exist, use its settings key, carry its
        // accessible name and be enabled.
        const auto *recorder = general.findChild<ShortcutRecorder *>(QString::fromLatin1(name));
        ASSERT_NE(recorder, nullptr) << name;
        EXPECT_EQ(recorder->settingsKey(), settingsKey) << name;
        EXPECT_EQ(recorder->accessibleName(), accessibleName) << name;
        EXPECT_TRUE(recorder->isEnabled()) << name;
    }
}

}  // namespace
