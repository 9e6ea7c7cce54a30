/*
 * Runs the share helper in a temporary home whose XDG data, config and system folders all point
 * below it, then inspects the file-manager entries it writes: a Nautilus script, a KDE service
 * menu, a Nemo action, a Thunar send-to entry and an applications entry. runHelper sets that
 * environment and a PATH and returns the exit code. execArguments, keyFileString and desktopOffers
 * read the written entries through GLib as the desktop would. The tests check that the first run
 * installs only what is missing, that each entry names the program by its full path, even one with
 * reserved characters, and that the entries do nothing once the program is gone.
 */
#include "tests/support/BuildTree.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GLib names a struct field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

namespace {

// Computed once when the test program loads; it is runHelper's default program.
const QString shareProgram = BuildTree::shareProgram();

class FileManagerEntriesTest : public testing::Test
{
protected:
    // Every file the helper writes lands below this folder, which is removed with the fixture.
    QTemporaryDir home;

    // data("x") gives "<home>/data/x", the folder passed as XDG_DATA_HOME.
    QString data(const QString &path) const { return home.filePath("data/" + path); }

    // PATH as a file manager started outside a login shell may have it: without the helper's folder.
    int runHelper(const QString &program = shareProgram, const QString &path = qEnvironmentVariable("PATH"))
    {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The caller chooses the PATH: one holding the program's folder, the inherited one, or a
        // bare system one.
        environment.insert("PATH", path);
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        // The system data folders point into the temporary home too, so entries installed on the
        // machine running the test are not seen.
        environment.insert("XDG_DATA_DIRS", home.filePath("system"));
        helper.setProcessEnvironment(environment);
        helper.start(program, QStringList());
        // waitForFinished waits its default 30 seconds; a timeout fails the expectation and the
        // exit code is read regardless.
        EXPECT_TRUE(helper.waitForFinished());
        return helper.exitCode();
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, which fails the content comparisons that
        // use it.
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static int validate(const QString &desktopEntry)
    {
        QProcess validator;
        // The validator's complaints go straight to the test's output.
        validator.setProcessChannelMode(QProcess::ForwardedChannels);
        validator.start("desktop-file-validate", {desktopEntry});
        EXPECT_TRUE(validator.waitForFinished()) << "desktop-file-validate is needed";
        return validator.exitCode();
    }
};

TEST_F(FileManagerEntriesTest, FirstRunInstallsTheMissingEntriesAndKeepsTheUsersOwn)
{
    // An entry the user already has, at the very path where the helper writes its Thunar entry.
    const QString usersOwn = data("Thunar/sendto/ferrywing-share.desktop");
    ASSERT_TRUE(TestFiles::write(usersOwn, "[Desktop Entry]\nName=My own\n"));

    // Without items the helper answers with its usage and exit code 2; this first run is the one
    // that installs.
    EXPECT_EQ(runHelper(), 2);  // nothing to share: usage

    struct Case
    {
        QString path;
        bool executable;
    };
    const QList<Case> installed = {
        {"nautilus/scripts/Share with Ferrywing", true},
        {"kio/servicemenus/ferrywing-share.desktop", true},
        {"nemo/actions/ferrywing-share.nemo_action", false},
        {"applications/ferrywing-share.desktop", false},
    };
    for (const Case &c : installed) {
        SCOPED_TRACE(c.path.toStdString());
        const QFileInfo entry(data(c.path));
        ASSERT_TRUE(entry.exists());
        // Only the script and the service menu must be executable.
        EXPECT_EQ(entry.isExecutable(), c.executable);
        // Each installed entry contains the path of the program that installed it.
        EXPECT_TRUE(read(entry.filePath()).contains(shareProgram.toUtf8()));
    }
    // The user's entry is unchanged, byte for byte.
    EXPECT_EQ(read(usersOwn), "[Desktop Entry]\nName=My own\n");
    // The installed script, run with the same environment, also exits with 2, so it started the
    // helper.
    EXPECT_EQ(runHelper(data("nautilus/scripts/Share with Ferrywing")), 2);  // the script reaches the helper
    EXPECT_EQ(validate(data("applications/ferrywing-share.desktop")), 0);

    // Only the first run installs: what the user removed stays removed.
    QFile::remove(data("nautilus/scripts/Share with Ferrywing"));
    // A second run must not install again.
    runHelper();
    EXPECT_FALSE(QFileInfo::exists(data("nautilus/scripts/Share with Ferrywing")));
}

// The Exec line of a key-file entry as the desktop would run it, its file-list field code left out.
QStringList execArguments(const QString &path, const char *group)
{
    // A file that does not load, or has no Exec key, gives an empty list.
    GKeyFile *file = g_key_file_new();
    QStringList arguments;
    if (g_key_file_load_from_file(file, path.toUtf8().constData(), G_KEY_FILE_NONE, nullptr)) {
        gchar *exec = g_key_file_get_string(file, group, "Exec", nullptr);
        // " %F" is dropped and "%%" unescaped before shell splitting, e.g. "\"/a/100%% x\" %F"
        // becomes "\"/a/100% x\"", which splits into the single argument /a/100% x.
        const QByteArray line = QByteArray(exec ? exec : "").replace(" %F", "").replace("%%", "%");
        gchar **argv = nullptr;
        if (g_shell_parse_argv(line.constData(), nullptr, &argv, nullptr)) {
            for (gchar **argument = argv; *argument; ++argument)
                arguments << QString::fromUtf8(*argument);
            g_strfreev(argv);
        }
        g_free(exec);
    }
    g_key_file_free(file);
    return arguments;
}

QString keyFileString(const QString &path, const char *group, const char *key)
{
    GKeyFile *file = g_key_file_new();
    // A missing file, group or key gives a null value, which becomes an empty string.
    gchar *value = g_key_file_load_from_file(file, path.toUtf8().constData(), G_KEY_FILE_NONE, nullptr)
        ? g_key_file_get_string(file, group, key, nullptr)
        : nullptr;
    const QString result = QString::fromUtf8(value ? value : "");
    g_free(value);
    g_key_file_free(file);
    return result;
}

// Whether GLib, as GNOME and Thunar do, would offer the entry at all.
bool desktopOffers(const QString &path)
{
    // Only whether GLib built an application object matters; the object is released at once.
    GDesktopAppInfo *application = g_desktop_app_info_new_from_filename(path.toUtf8().constData());
    if (application)
        g_object_unref(application);
    return application != nullptr;
}

// A program found on the PATH too is named by its full path, which the entries check before they offer it: an
// entry left after the program is gone does nothing.
TEST_F(FileManagerEntriesTest, EveryEntryNamesTheProgramByPathAndIsInertOnceItIsGone)
{
    // A copy of the program in a bin folder of the temporary home.
    const QString program = home.filePath("bin/ferrywing-share");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(QFile::copy(shareProgram, program));
    // This folder goes first on PATH, so the program is found on PATH as well as by its path.
    EXPECT_EQ(runHelper(program, QFileInfo(program).path() + ":" + qEnvironmentVariable("PATH")), 2);

    struct Case
    {
        const char *path;
        const char *group;
        const char *presenceKey;
    };
    // presenceKey is the key holding the program's path that the desktop checks before offering
    // the entry; the KDE action group has none, its TryExec sits in the main group and is checked
    // after the loop.
    const QList<Case> cases = {
        {"applications/ferrywing-share.desktop", "Desktop Entry", "TryExec"},
        {"Thunar/sendto/ferrywing-share.desktop", "Desktop Entry", "TryExec"},
        {"kio/servicemenus/ferrywing-share.desktop", "Desktop Action shareWithFerrywing", nullptr},
        {"nemo/actions/ferrywing-share.nemo_action", "Nemo Action", "Dependencies"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(execArguments(data(c.path), c.group), QStringList{program});
        if (c.presenceKey) {
            // A trailing ";" is stripped, e.g. "/h/bin/ferrywing-share;" becomes
            // "/h/bin/ferrywing-share".
            EXPECT_EQ(keyFileString(data(c.path), c.group, c.presenceKey).remove(QRegularExpression(";$")), program);
        }
    }
    EXPECT_EQ(keyFileString(data("kio/servicemenus/ferrywing-share.desktop"), "Desktop Entry", "TryExec"), program);
    const QString script = data("nautilus/scripts/Share with Ferrywing");
    // A PATH without the program's folder: exit code 2 shows the script still reached the helper
    // by its full path.
    EXPECT_EQ(runHelper(script, "/usr/bin:/bin"), 2);  // usage: the script reached the helper without the PATH
    EXPECT_TRUE(desktopOffers(data("applications/ferrywing-share.desktop")));

    // From here the entries point at a file that no longer exists.
    ASSERT_TRUE(QFile::remove(program));
    QProcess leftOver;
    leftOver.start(script, QStringList{home.filePath("notes.txt")});
    ASSERT_TRUE(leftOver.waitForFinished());
    // The script exits with 1 and says why on standard error instead of starting anything.
    EXPECT_EQ(leftOver.exitCode(), 1);
    EXPECT_TRUE(leftOver.readAllStandardError().contains("Ferrywing is not installed"));
    // GLib no longer offers the applications or Thunar entries once the program their TryExec
    // names is gone.
    EXPECT_FALSE(desktopOffers(data("applications/ferrywing-share.desktop")));
    EXPECT_FALSE(desktopOffers(data("Thunar/sendto/ferrywing-share.desktop")));
}

// A program installed under a path the desktop entry format reserves characters of still starts from every entry.
TEST_F(FileManagerEntriesTest, AProgramPathWithReservedCharactersStartsItself)
{
    // A folder name holding %, double quotes, $, backquotes and a backslash, each of which needs
    // escaping or quoting in an Exec line.
    const QString program = home.filePath("100% \"quoted\" $HOME `x` \\ folder/ferrywing-share");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(QFile::copy(shareProgram, program));
    // The inherited PATH does not hold this folder, so the helper is started by its path only.
    EXPECT_EQ(runHelper(program), 2);
    struct Case
    {
        const char *path;
        const char *group;
    };
    const QList<Case> cases = {
        {"applications/ferrywing-share.desktop", "Desktop Entry"},
        {"kio/servicemenus/ferrywing-share.desktop", "Desktop Action shareWithFerrywing"},
        {"nemo/actions/ferrywing-share.nemo_action", "Nemo Action"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // After unescaping and splitting, each Exec line must give exactly one argument: the whole
        // path.
        EXPECT_EQ(execArguments(data(c.path), c.group), QStringList{program});
    }
    // The validator must accept the escaping the helper wrote.
    EXPECT_EQ(validate(data("applications/ferrywing-share.desktop")), 0);
}

TEST_F(FileManagerEntriesTest, ThePackagedOpenWithEntryIsValid)
{
    // The entry shipped in the source tree, whose root FERRYWING_SOURCE_DIR gives.
    EXPECT_EQ(validate(qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/app/ferrywing-share.desktop"), 0);
}

}
