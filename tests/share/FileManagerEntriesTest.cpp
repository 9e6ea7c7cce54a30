#include "tests/support/BuildTree.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <glib.h>

namespace {

const QString shareProgram = BuildTree::shareProgram();

class FileManagerEntriesTest : public testing::Test
{
protected:
    QTemporaryDir home;

    QString data(const QString &path) const { return home.filePath("data/" + path); }

    int runHelper(const QString &program = shareProgram)
    {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_DIRS", home.filePath("system"));
        helper.setProcessEnvironment(environment);
        helper.start(program, QStringList());
        EXPECT_TRUE(helper.waitForFinished());
        return helper.exitCode();
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static int validate(const QString &desktopEntry)
    {
        QProcess validator;
        validator.setProcessChannelMode(QProcess::ForwardedChannels);
        validator.start("desktop-file-validate", {desktopEntry});
        EXPECT_TRUE(validator.waitForFinished()) << "desktop-file-validate is needed";
        return validator.exitCode();
    }
};

TEST_F(FileManagerEntriesTest, FirstRunInstallsTheMissingEntriesAndKeepsTheUsersOwn)
{
    const QString usersOwn = data("Thunar/sendto/ferrywing-share.desktop");
    ASSERT_TRUE(TestFiles::write(usersOwn, "[Desktop Entry]\nName=My own\n"));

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
        EXPECT_EQ(entry.isExecutable(), c.executable);
        EXPECT_TRUE(read(entry.filePath()).contains(shareProgram.toUtf8()));
    }
    EXPECT_EQ(read(usersOwn), "[Desktop Entry]\nName=My own\n");
    EXPECT_EQ(runHelper(data("nautilus/scripts/Share with Ferrywing")), 2);  // the script reaches the helper
    EXPECT_EQ(validate(data("applications/ferrywing-share.desktop")), 0);

    // Only the first run installs: what the user removed stays removed.
    QFile::remove(data("nautilus/scripts/Share with Ferrywing"));
    runHelper();
    EXPECT_FALSE(QFileInfo::exists(data("nautilus/scripts/Share with Ferrywing")));
}

// The Exec line of a key-file entry as the desktop would run it, its file-list field code left out.
QStringList execArguments(const QString &path, const char *group)
{
    GKeyFile *file = g_key_file_new();
    QStringList arguments;
    if (g_key_file_load_from_file(file, path.toUtf8().constData(), G_KEY_FILE_NONE, nullptr)) {
        gchar *exec = g_key_file_get_string(file, group, "Exec", nullptr);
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

// A program installed under a path the desktop entry format reserves characters of still starts from every entry.
TEST_F(FileManagerEntriesTest, AProgramPathWithReservedCharactersStartsItself)
{
    const QString program = home.filePath("100% \"quoted\" $HOME `x` \\ folder/ferrywing-share");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(QFile::copy(shareProgram, program));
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
        EXPECT_EQ(execArguments(data(c.path), c.group), QStringList{program});
    }
    EXPECT_EQ(validate(data("applications/ferrywing-share.desktop")), 0);
}

TEST_F(FileManagerEntriesTest, ThePackagedOpenWithEntryIsValid)
{
    EXPECT_EQ(validate(qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/app/ferrywing-share.desktop"), 0);
}

}
