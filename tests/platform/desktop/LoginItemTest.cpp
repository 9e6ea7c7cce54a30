/*
 * Tests LoginItem, which turns starting a program at login on or off by writing or removing a
 * desktop entry named after its id under XDG_CONFIG_HOME/autostart. The fixture points
 * XDG_CONFIG_HOME at a temporary folder. It reads entries back through GLib's key file and shell
 * argument parsers, so each check sees the entry as a desktop would. The cases cover awkward
 * program paths, the descriptive keys and TryExec, toggling, which existing files count as
 * enabled, links at the entry's place, and failures that name the folder.
 */
#include "platform/desktop/LoginItem.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class LoginItemTest : public testing::Test
{
protected:
    QString autostart() const { return m_config.path() + "/autostart"; }
    QString entryPath() const { return autostart() + "/test.helper.desktop"; }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The program a desktop reads from the entry's Exec line, through GLib's own key file and argument parsers.
    QStringList execArguments() const
    {
        std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
        if (!g_key_file_load_from_file(file.get(), QFile::encodeName(entryPath()).constData(), G_KEY_FILE_NONE,
                                       nullptr))
            return {};
        std::unique_ptr<gchar, decltype(&g_free)> exec(
            g_key_file_get_string(file.get(), "Desktop Entry", "Exec", nullptr), &g_free);
        if (!exec)
            return {};
        // In an Exec value a literal percent is written %%, so only that escape is undone before
        // the line is split like a shell command.
        const QByteArray line = QByteArray(exec.get()).replace("%%", "%");
        gchar **argv = nullptr;
        if (!g_shell_parse_argv(line.constData(), nullptr, &argv, nullptr))
            return {};
        QStringList arguments;
        for (gchar **argument = argv; *argument; ++argument)
            arguments << QString::fromUtf8(*argument);
        g_strfreev(argv);
        return arguments;
    }

    QTemporaryDir m_config;
    // m_config is declared first, so its path exists by the time m_environment is initialised with
    // it.
    ScopedEnvironment m_environment{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
};

TEST_F(LoginItemTest, aDesktopRunsExactlyTheProgramWhateverItsPathHolds)
{
    // Each path holds something an Exec line or a shell would otherwise interpret: a space,
    // quotes, $ and backticks, a backslash, percent signs including one that looks like the %f
    // field code, and non-ASCII letters.
    const QString programs[] = {
        "/opt/ferry wing/bin/helper",
        "/opt/\"quoted\"/helper",
        "/opt/$HOME/`id`/helper",
        "/opt/back\\slash/helper",
        "/opt/100%/%f/helper",
        "/opt/ümlaut/helper",
    };
    for (const QString &program : programs) {
        SCOPED_TRACE(program.toStdString());
        LoginItem item("test.helper", program);
        ASSERT_TRUE(item.setEnabled(true)) << item.errorString().toStdString();
        EXPECT_EQ(item.entryPath(), entryPath());
        EXPECT_EQ(execArguments(), QStringList{program});
        EXPECT_TRUE(item.isEnabled());
    }
}

// The desktop's start-up settings show the entry by its description, and TryExec keeps an entry left once the
// program is gone from starting anything.
TEST_F(LoginItemTest, theEntryDescribesItselfAndNamesTheProgramToTry)
{
    const QString program = "/opt/back\\slash/test-helper";
    ASSERT_TRUE(LoginItem("test.helper", program, {"Test Helper", "Starts the test at login", "test-icon"}).setEnabled(true));
    // Created without a description, so its cases show Name falling back to the program's file
    // name, other-helper.
    ASSERT_TRUE(LoginItem("other.helper", "/usr/bin/other-helper").setEnabled(true));
    struct Case
    {
        QString entry;
        const char *key;
        QString value;
    };
    const Case cases[] = {
        {entryPath(), "Name", "Test Helper"},
        {entryPath(), "Comment", "Starts the test at login"},
        {entryPath(), "Icon", "test-icon"},
        {entryPath(), "TryExec", program},
        {autostart() + "/other.helper.desktop", "Name", "other-helper"},
        {autostart() + "/other.helper.desktop", "TryExec", "/usr/bin/other-helper"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
        ASSERT_TRUE(g_key_file_load_from_file(file.get(), QFile::encodeName(c.entry).constData(), G_KEY_FILE_NONE,
                                              nullptr));
        std::unique_ptr<gchar, decltype(&g_free)> value(
            g_key_file_get_string(file.get(), "Desktop Entry", c.key, nullptr), &g_free);
        // A missing key compares as an empty string.
        EXPECT_EQ(QString::fromUtf8(value ? value.get() : ""), c.value);
    }
}

TEST_F(LoginItemTest, theSwitchWritesAndRemovesTheEntry)
{
    LoginItem item("test.helper", "/usr/bin/test-helper");
    EXPECT_FALSE(item.isEnabled());
    // On and off each come twice in a row, so enabling an enabled item and disabling a disabled
    // one must also succeed.
    const bool steps[] = {true, false, true, true, false, false};
    for (const bool on : steps) {
        SCOPED_TRACE(on);
        ASSERT_TRUE(item.setEnabled(on)) << item.errorString().toStdString();
        EXPECT_EQ(item.isEnabled(), on);
        EXPECT_EQ(QFileInfo::exists(entryPath()), on);
    }
}

// Entries at our place that a desktop would not start our program from.
TEST_F(LoginItemTest, anEntryCountsOnlyWhenItRunsThisProgramAndIsNotSwitchedOff)
{
    const QByteArray ours = "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/test-helper\"\n";
    struct Case
    {
        const char *name;
        QByteArray content;
        bool enabled;
    };
    // Hidden=true and X-GNOME-Autostart-enabled=false switch an entry off. An entry for another
    // program, one without the Desktop Entry group, and a file that is not a key file are not
    // counted.
    const Case cases[] = {
        {"ours", ours, true},
        {"hidden", ours + "Hidden=true\n", false},
        {"switched off by GNOME", ours + "X-GNOME-Autostart-enabled=false\n", false},
        {"switched on by GNOME", ours + "X-GNOME-Autostart-enabled=true\n", true},
        {"another program", "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/other\"\n", false},
        {"no desktop entry group", "[Other]\nExec=\"/usr/bin/test-helper\"\n", false},
        {"not a key file", "\x01\x02", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entryPath(), c.content);
        // A fresh item per case, so only the file on disk decides.
        EXPECT_EQ(LoginItem("test.helper", "/usr/bin/test-helper").isEnabled(), c.enabled);
    }
}

// A link at the entry's place is neither read, nor written through, nor its target removed.
TEST_F(LoginItemTest, aLinkAtTheEntrysPlaceIsReplacedAndItsTargetKept)
{
    LoginItem item("test.helper", "/usr/bin/test-helper");
    ASSERT_TRUE(item.setEnabled(true));
    const QByteArray ours = readFile(entryPath());
    const QString target = m_config.path() + "/elsewhere.desktop";
    writeFile(target, ours);
    ASSERT_TRUE(QFile::remove(entryPath()));
    ASSERT_TRUE(QFile::link(target, entryPath()));
    // Even with our own content behind it, a link is not counted as enabled.
    EXPECT_FALSE(item.isEnabled());

    writeFile(target, "keep");
    ASSERT_TRUE(item.setEnabled(true)) << item.errorString().toStdString();
    EXPECT_FALSE(QFileInfo(entryPath()).isSymLink());
    EXPECT_TRUE(item.isEnabled());
    // The link was replaced by a regular file, and nothing was written through it.
    EXPECT_EQ(readFile(target), "keep");

    ASSERT_TRUE(QFile::remove(entryPath()));
    ASSERT_TRUE(QFile::link(target, entryPath()));
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(QFileInfo(entryPath()).isSymLink());
    EXPECT_EQ(readFile(target), "keep");
}

// Root ignores permission bits, so the folder is made impossible instead: a file where it belongs, or a folder
// where the entry belongs.
TEST_F(LoginItemTest, aFailedChangeSaysWhyAndLeavesNoEntry)
{
    struct Case
    {
        const char *name;
        QString blocker;
        bool folder;
    };
    const Case cases[] = {
        {"autostart is a file", autostart(), false},
        {"the entry is a folder", entryPath() + "/inside", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes both a folder and a file left at autostart by the previous case.
        QDir(autostart()).removeRecursively();
        QFile::remove(autostart());
        if (c.folder)
            QDir().mkpath(c.blocker);
        else
            writeFile(c.blocker, "not a folder");
        LoginItem item("test.helper", "/usr/bin/test-helper");
        EXPECT_FALSE(item.setEnabled(true));
        EXPECT_TRUE(item.errorString().contains(autostart())) << item.errorString().toStdString();
        EXPECT_FALSE(item.isEnabled());
    }
}

}
