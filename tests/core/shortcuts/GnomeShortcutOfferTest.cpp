/*
 * Checks that a shortcut recorded in ShortcutRecorder is offered to GNOME's custom keybindings
 * through an alert. Once accepted, later recordings update that entry, clearing removes it from
 * the list, and the user's own entry is left as it was. SetUp waits for HotKeys to finish probing,
 * skips the tests when GNOME's schemas are missing, seeds one user entry, clears the stored
 * shortcut and captures alerts, answering them with m_answer. Writes go through GIO and reads
 * through the gsettings tool. The GnomeCommandLine tests check GnomeCustomShortcuts::commandLine
 * against GLib's argument parser and its launcher.
 */
#include "core/CoreStrings.h"
#include "core/shortcuts/QVShortcut.h"
#include "platform/desktop/Alert.h"
#include "platform/shortcuts/GnomeCustomShortcuts.h"
#include "platform/shortcuts/HotKeys.h"
#include "platform/plist/UserDefaults.h"
#include "settings/GnomeShortcutOffer.h"
#include "settings/ShortcutRecorder.h"
#include "tests/support/BuildTree.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// GLib names a struct field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

// GNOME (43) binds no shortcuts for programs: the recorders offer the command's shortcut to GNOME's own custom
// shortcuts. The settings live in a key file of the test's home (GSETTINGS_BACKEND=keyfile, set by the suite's
// environment), with the schemas GNOME installs; what lands there is read back with the gsettings tool, as GNOME's
// settings daemon would read it.
namespace {

// listSchema holds the list of entry paths. entrySchema has no fixed path, so each entry is opened
// at its own path.
const char *const listSchema = "org.gnome.settings-daemon.plugins.media-keys";
const char *const entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// userPath stands for an entry the user made. ourPath is where the offer writes the entry for
// command.
const QString entries = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
const QString userPath = entries + "custom0/";
const QString ourPath = entries + "ferrywing-pasteboardUploadShortcut/";
const QString command = CoreStrings::Shortcut::pasteboardUpload;

// The result is trimmed stdout in GVariant text form, where strings are single-quoted and lists
// bracketed. On a timeout or nonzero exit it is a "gsettings failed" text carrying stderr, so the
// failure shows up in the compared value.
QString gsettings(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("gsettings"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QStringLiteral("gsettings failed: ") + QString::fromUtf8(tool.readAllStandardError());
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString listed()
{
    return gsettings({"get", listSchema, "custom-keybindings"});
}

QString entry(const QString &path, const char *key)
{
    // A schema without a fixed path is named as "schema:path" on the gsettings command line.
    return gsettings({"get", QStringLiteral("%1:%2").arg(entrySchema, path), key});
}

void setEntry(const QString &path, const char *key, const char *value)
{
    // The unique_ptr with g_object_unref releases the GSettings object when the function returns.
    std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(
        g_settings_new_with_path(entrySchema, path.toUtf8().constData()), &g_object_unref);
    g_settings_set_string(settings.get(), key, value);
}

void setListed(const QStringList &paths)
{
    std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(g_settings_new(listSchema), &g_object_unref);
    // All UTF-8 copies are made before any pointer is taken, and texts lives until
    // g_settings_set_strv has read them.
    QList<QByteArray> texts;
    std::vector<const char *> pointers;
    for (const QString &path : paths)
        texts << path.toUtf8();
    for (const QByteArray &text : texts)
        pointers.push_back(text.constData());
    // g_settings_set_strv expects a null-terminated array.
    pointers.push_back(nullptr);
    g_settings_set_strv(settings.get(), "custom-keybindings", pointers.data());
}

class GnomeOffer : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder is created only after HotKeys has left the Probing state.
        ASSERT_TRUE(QTest::qWaitFor([] { return HotKeys::shared().means() != HotKeys::Means::Probing; }, 5000));
        if (!GnomeCustomShortcuts::available())
            GTEST_SKIP() << "GNOME's schemas are not installed (gnome-settings-daemon-common)";
        // m_desktop is a member, so XDG_CURRENT_DESKTOP is already "ubuntu:GNOME" when SetUp runs.
        ASSERT_TRUE(GnomeShortcutOffer::applies());
        // The user's own shortcut, which must stay as it is.
        setEntry(userPath, "name", "Terminal");
        setEntry(userPath, "command", "gnome-terminal");
        setEntry(userPath, "binding", "<Super>t");
        setListed({userPath});
        // Removing the stored shortcut makes every test's recorder start empty.
        UserDefaults::standard().remove(command);
        // m_answer is the index of the chosen button: 0 is "Add to GNOME" and 1 is "Cancel".
        Alert::setPresenter([this](const AlertRequest &request) {
            m_asked << request;
            return m_answer;
        });
        m_recorder = std::make_unique<ShortcutRecorder>("shortcutView", command, "Upload from Clipboard shortcut");
        m_recorder->show();
    }

    void TearDown() override
    {
        // The presenter is cleared first because its lambda captures this. Emptying the list
        // afterwards also drops the seeded user entry from it.
        Alert::setPresenter({});
        m_recorder.reset();
        UserDefaults::standard().remove(command);
        setListed({});
    }

    void record(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The spy is created before the click so an editingFinished emitted during the click is
        // not missed.
        QSignalSpy finished(m_recorder.get(), &ShortcutRecorder::editingFinished);
        QTest::keyClick(m_recorder.get(), key, modifiers);
        ASSERT_TRUE(finished.wait(3000));
        QTest::qWait(100);  // the answer arrives after the recording's handler
    }

    void userShortcutIsUntouched()
    {
        EXPECT_EQ(entry(userPath, "name"), "'Terminal'");
        EXPECT_EQ(entry(userPath, "command"), "'gnome-terminal'");
        EXPECT_EQ(entry(userPath, "binding"), "'<Super>t'");
    }

    ScopedEnvironment m_desktop{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"};
    std::unique_ptr<ShortcutRecorder> m_recorder;
    QList<AlertRequest> m_asked;
    int m_answer = 0;
};


// The recorder's tooltip already mentions the GNOME route before anything is recorded.
TEST_F(GnomeOffer, AnAcceptedShortcutRunsTheCommandInGnomeUntilItIsCleared)
{
    EXPECT_TRUE(m_recorder->toolTip().contains("GNOME's keyboard shortcuts")) << m_recorder->toolTip().toStdString();
    record(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked.first().message, "Add Ctrl+Alt+U to GNOME's keyboard shortcuts?");
    EXPECT_TRUE(m_asked.first().informativeText.contains("' '--command' 'pasteboardUploadShortcut'"));
    EXPECT_EQ(m_asked.first().buttons, QStringList({"Add to GNOME", "Cancel"}));
    // The new path is appended after the user's path, not placed in front of it.
    EXPECT_EQ(listed(), QStringLiteral("['%1', '%2']").arg(userPath, ourPath));
    EXPECT_EQ(entry(ourPath, "name"), "'Ferrywing: Upload from Clipboard'");
    // GNOME's accelerator text puts the modifiers in angle brackets and the key in lower case, so
    // Ctrl+Alt+U becomes <Control><Alt>u.
    EXPECT_EQ(entry(ourPath, "binding"), "'<Control><Alt>u'");
    // gsettings prints a string that contains single quotes inside double quotes, hence the outer
    // pair.
    EXPECT_EQ(entry(ourPath, "command"),
              QStringLiteral("\"'%1' '--command' 'pasteboardUploadShortcut'\"")
                  .arg(QCoreApplication::applicationFilePath()));

    // Once there, it follows the recorder without asking again.
    record(Qt::Key_J, Qt::AltModifier | Qt::ShiftModifier);
    // The count stays at 1 because an entry that is already listed is updated without asking
    // again.
    EXPECT_EQ(m_asked.size(), 1);
    EXPECT_EQ(entry(ourPath, "binding"), "'<Alt><Shift>j'");

    // Clearing takes the path out of the list and empties its binding, which then reads back as
    // ''.
    m_recorder->clear();
    QTest::qWait(100);
    EXPECT_EQ(listed(), QStringLiteral("['%1']").arg(userPath));
    EXPECT_EQ(entry(ourPath, "binding"), "''");
    userShortcutIsUntouched();
}

TEST_F(GnomeOffer, ADeclinedOfferWritesNothing)
{
    // 1 picks "Cancel".
    m_answer = 1;
    record(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(m_asked.size(), 1);
    EXPECT_EQ(listed(), QStringLiteral("['%1']").arg(userPath));
    EXPECT_EQ(UserDefaults::standard().object(command).toByteArray(),
              QVShortcut(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier).archive())
        << "the shortcut is still stored for `ferrywing --command`";
    userShortcutIsUntouched();

    // Leaving the field, as the offer's window takes the focus, ends no second recording and makes no second offer.
    QFocusEvent leave(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // sendEvent delivers the focus loss synchronously; the wait leaves time for any offer it might
    // start.
    QCoreApplication::sendEvent(m_recorder.get(), &leave);
    QTest::qWait(100);
    EXPECT_EQ(m_asked.size(), 1);
}

TEST_F(GnomeOffer, OtherDesktopsAreNotOffered)
{
    // This ScopedEnvironment overrides the fixture's GNOME value for this test only. The local
    // recorder is built after it, so it reads "KDE".
    const ScopedEnvironment otherDesktop("XDG_CURRENT_DESKTOP", "KDE");
    ShortcutRecorder recorder("shortcutView", command, "Upload from Clipboard shortcut");
    EXPECT_TRUE(recorder.toolTip().contains("desktop's keyboard settings"));
    QSignalSpy finished(&recorder, &ShortcutRecorder::editingFinished);
    QTest::keyClick(&recorder, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(finished.wait(3000));
    QTest::qWait(100);
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_EQ(listed(), QStringLiteral("['%1']").arg(userPath));
}

// The offer as the user sees it, answered with a click on its button. The picture is for a person to look at.
TEST_F(GnomeOffer, TheOfferIsAnAlertWhoseButtonAddsTheShortcut)
{
    // Without a presenter the real QMessageBox is shown, and the test drives it as a user would.
    Alert::setPresenter({});
    record(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    QMessageBox *box = nullptr;
    // The box is found among the visible top-level windows by its text mentioning GNOME.
    ASSERT_TRUE(QTest::qWaitFor([&box] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *candidate = qobject_cast<QMessageBox *>(window);
            if (candidate && candidate->isVisible() && candidate->text().contains("GNOME"))
                box = candidate;
        }
        return box != nullptr;
    }, 3000));
    // The picture goes to the build tree's test output, and its path is printed so a person can
    // find it.
    QDir().mkpath(BuildTree::testOutput("shortcuts"));
    const QString picture = BuildTree::testOutput("shortcuts") + "/gnome-offer.png";
    EXPECT_TRUE(box->grab().save(picture));
    std::cout << "picture: " << picture.toStdString() << std::endl;
    QPushButton *add = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == "Add to GNOME")
            add = qobject_cast<QPushButton *>(button);
    }
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    // The click is handled asynchronously, so the list is polled until both paths appear.
    EXPECT_TRUE(QTest::qWaitFor([] { return listed() == QStringLiteral("['%1', '%2']").arg(userPath, ourPath); }, 3000))
        << listed().toStdString();
    EXPECT_EQ(entry(ourPath, "binding"), "'<Control><Alt>u'");
}

// GLib's parser, which GNOME's settings daemon splits the command with, gives every argument back as it was.
TEST(GnomeCommandLine, GlibParsesEveryArgumentBackUnchanged)
{
    // The arguments cover newlines, an empty string, whitespace, quotes, shell expansions,
    // backslashes, a trailing backslash, comment and glob characters, shell operators, a percent
    // sign and non-ASCII text.
    const QStringList arguments = {"/usr/bin/ferrywing", "--command", "pasteboardUploadShortcut\n", "line\nbreak",
                                   "", " ", "with space", "tab\there", "it's", "\"double\"", "$HOME `id` $(id)",
                                   "back\\slash", "trailing\\", "#not a comment", "~", "*.png?", "a;b&c|d>e",
                                   "100%", "ünïcode"};
    const QString line = GnomeCustomShortcuts::commandLine(arguments);
    gchar **argv = nullptr;
    GError *error = nullptr;
    // g_shell_parse_argv returns a newly allocated argv, freed below with g_strfreev.
    ASSERT_TRUE(g_shell_parse_argv(line.toUtf8().constData(), nullptr, &argv, &error)) << error->message;
    QStringList parsed;
    for (gchar **argument = argv; *argument; ++argument)
        parsed << QString::fromUtf8(*argument);
    g_strfreev(argv);
    EXPECT_EQ(parsed, arguments) << line.toStdString();
}

// GNOME's settings daemon runs the command through GLib, escaping "%" first: a program path with spaces, quotes or
// other shell characters must come through as one argument.
TEST(GnomeCommandLine, GlibRunsTheProgramWhateverItsPath)
{
    // Each folder name places a character that would need quoting in the program's path.
    const char *const folders[] = {"plain", "with space", "it's", "$HOME and `id`", "100% sure", "back\\slash",
                                   "ünïcode", "\"quoted\""};
    QTemporaryDir root;
    for (const char *folder : folders) {
        const QString program = root.filePath(QString::fromUtf8(folder)) + "/ferrywing";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes each of its arguments on its own line to "$0.arguments". "$@" leaves
        // out $0, so the program path itself is not recorded.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments\"\n");
        script.close();
        // Only the owner gets execute permission, which is enough for the launcher to run the
        // script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QString line = GnomeCustomShortcuts::commandLine({program, "--command", command});
        // The percent signs are doubled as the comment above the test describes; an unescaped %
        // would be read as a field code.
        line.replace("%", "%%");
        GError *error = nullptr;
        GAppInfo *application =
            g_app_info_create_from_commandline(line.toUtf8().constData(), nullptr, G_APP_INFO_CREATE_NONE, &error);
        ASSERT_NE(application, nullptr) << folder;
        ASSERT_TRUE(g_app_info_launch(application, nullptr, nullptr, &error)) << folder << ": " << error->message;
        g_object_unref(application);
        QFile arguments(program + ".arguments");
        // Launching does not wait for the script to exit, so the output file is polled until it
        // has content.
        EXPECT_TRUE(QTest::qWaitFor([&] { return arguments.size() > 0; }, 5000)) << folder << ": " << line.toStdString();
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        // Expected for every folder: exactly the two arguments, the path having been passed intact
        // as the program.
        EXPECT_EQ(arguments.readAll(), "--command\npasteboardUploadShortcut\n") << folder;
    }
}

}  // namespace
