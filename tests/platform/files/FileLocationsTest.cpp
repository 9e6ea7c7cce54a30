/*
 * Tests where the file helpers put the program's folders, each under a fresh QTemporaryDir and
 * with ScopedEnvironment setting HOME, the XDG variables or TMPDIR for one scope only, so the real
 * home and temporary folders are never touched. A parameterized suite checks each folder
 * function's path, its trailing slash and that the folder exists. Further tests check that folders
 * left open by earlier versions are narrowed to 0700 while the parent is left as it was, and that
 * a folder that cannot be made comes back as an empty string. The temporary folder is checked for
 * privacy and for giving the same path twice. ProcessTemporaryFolder is checked to remove only the
 * folders of ended runs that this user owns.
 */
#include "platform/files/FileLocations.h"
#include "platform/files/ProcessTemporaryFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the suite: the name used in the test's name, the variable to set, the function under
// test, and the variable's value and the expected result, both relative to the temporary root.
struct FolderCase
{
    const char *name;
    const char *variable;
    QString (*folder)();
    QString valueBelowRoot;  // null: the variable is unset
    QString expectedBelowRoot;  // %1: the application name
};

class FileLocationsFolders : public testing::TestWithParam<FolderCase>
{
protected:
    // The fixture is built anew for each test, so each case gets its own empty root and the
    // folders made by earlier cases cannot make this one pass.
    QTemporaryDir m_root;
};


TEST_P(FileLocationsFolders, EndsInOneSlashAndExists)
{
    const FolderCase &folderCase = GetParam();
    const QString root = m_root.path();
    // HOME is set as well so that the default cases, where the variable is unset, still resolve
    // below the root: supportDefault expects root + "/home/.local/share/<app>/".
    const ScopedEnvironment home("HOME", (root + "/home").toUtf8());
    // The null check cannot be left out: root + QString() would give the root itself, a set
    // variable, instead of an unset one.
    const QByteArray value =
        folderCase.valueBelowRoot.isNull() ? QByteArray() : (root + folderCase.valueBelowRoot).toUtf8();
    const ScopedEnvironment variable(folderCase.variable, value);
    const QString folder = folderCase.folder();
    // For "logs" with the root /tmp/r this expects /tmp/r/state/<app>/logs/. A trailing slash in
    // the value, as in "/a/b/c/", must not leave "//" inside the result.
    EXPECT_EQ(folder, root + folderCase.expectedBelowRoot.arg(QCoreApplication::applicationName()));
    EXPECT_TRUE(folder.endsWith('/') && !folder.endsWith("//")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A file name appended straight onto the result must land inside the folder. Without the
    // trailing slash it would instead sit beside the folder, under a longer name.
    EXPECT_EQ(QFileInfo(folder + "History.sqlite").dir().absolutePath() + "/", folder);
}

// The name generator turns each row's name into the test's suffix, for example .../logsDefault.
INSTANTIATE_TEST_SUITE_P(
    Xdg, FileLocationsFolders,
    testing::Values(
        FolderCase{"support", "XDG_DATA_HOME", FileLocations::applicationSupportDirectory, "/data", "/data/%1/"},
        FolderCase{"supportMissingParents", "XDG_DATA_HOME", FileLocations::applicationSupportDirectory, "/a/b/c/",
                   "/a/b/c/%1/"},
        FolderCase{"supportDefault", "XDG_DATA_HOME", FileLocations::applicationSupportDirectory, QString(),
                   "/home/.local/share/%1/"},
        FolderCase{"logs", "XDG_STATE_HOME", FileLocations::logDirectory, "/state", "/state/%1/logs/"},
        FolderCase{"logsDefault", "XDG_STATE_HOME", FileLocations::logDirectory, QString(),
                   "/home/.local/state/%1/logs/"},
        FolderCase{"config", "XDG_CONFIG_HOME", FileLocations::configDirectory, "/config/", "/config/%1/"}),
    [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

// Earlier versions made them readable for everyone; the screenshots, clipboard files, thumbnails and logs in them
// are the user's alone.
TEST(FileLocations, FoldersOfEarlierVersionsBecomePrivate)
{
    // One folder function, with the folders below its variable that are made beforehand and left
    // readable by everyone.
    struct Case
    {
        const char *variable;
        QString (*folder)();
        QStringList made;  // below the variable's folder, %1: the application name
    };
    const QList<Case> cases = {
        {"XDG_DATA_HOME", FileLocations::applicationSupportDirectory, {"%1"}},
        {"XDG_STATE_HOME", FileLocations::logDirectory, {"%1", "%1/logs"}},
        {"XDG_CONFIG_HOME", FileLocations::configDirectory, {"%1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        QTemporaryDir root;
        const ScopedEnvironment variable(c.variable, root.path().toUtf8());
        // The owner gets rwx and the group and others get r-x, which is 0755.
        const QFile::Permissions everyoneReads = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        ASSERT_TRUE(QFile::setPermissions(root.path(), everyoneReads));
        for (const QString &folder : c.made) {
            const QString path = root.filePath(folder.arg(QCoreApplication::applicationName()));
            ASSERT_TRUE(QDir().mkpath(path));
            ASSERT_TRUE(QFile::setPermissions(path, everyoneReads));
        }
        // Calling the function is what narrows the permissions; a non-empty path shows that it
        // succeeded.
        ASSERT_FALSE(c.folder().isEmpty());
        for (const QString &folder : c.made)
            EXPECT_EQ(TestFiles::mode(root.filePath(folder.arg(QCoreApplication::applicationName()))), 0700u) << folder.toStdString();
        EXPECT_EQ(TestFiles::mode(root.path()), 0755u) << "the folder above is the user's to set";
    }
}

TEST(FileLocations, SupportFolderIsEmptyWhenItCannotBeCreated)
{
    // An ordinary file stands where XDG_DATA_HOME points, so no folder can be made below it.
    QTemporaryDir root;
    QFile blocker(root.filePath("file"));
    // Opening the file for writing creates it, so the path names a file before the variable is
    // set.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const ScopedEnvironment data("XDG_DATA_HOME", blocker.fileName().toUtf8());
    EXPECT_EQ(FileLocations::applicationSupportDirectory(), QString());
}

TEST(FileLocations, TemporaryFolderIsPrivateAndStable)
{
    // The result may not be the system's shared temporary folder or /tmp itself; it must be a
    // folder of its own.
    const QString folder = FileLocations::temporaryDirectory();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_NE(QDir(folder), QDir(QDir::tempPath()));
    EXPECT_NE(QDir(folder), QDir("/tmp"));
    // stat gives the raw mode; masking with 0777 drops the type bits, so 0700 compares the
    // permissions alone.
    struct stat status = {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // A second call returns the same path, not a new folder.
    EXPECT_EQ(FileLocations::temporaryDirectory(), folder);
}

// A crash or SIGTERM leaves the process's temporary folder behind, with what it held.
TEST(ProcessTemporaryFolder, AStartRemovesTheFoldersOfEndedRunsOnly)
{
    QTemporaryDir system;
    // TMPDIR is set after `system` is made, so `system` lies in the real temporary folder and
    // everything the code under test makes lies inside `system`.
    const ScopedEnvironment temporary("TMPDIR", system.path().toUtf8());
    // This is a leftover of an ended run: the prefix, "-run-" and six characters, holding a nested
    // 1 MiB file. The whole tree is expected to go.
    ASSERT_TRUE(TestFiles::write(system.filePath("App-run-Ab12Cd/shared-x1y2z3/video.mp4"), QByteArray(1 << 20, 'v')));
    // Another program's, one of a longer name, and one that QTemporaryDir made for other code of this program.
    for (const char *other : {"Apple-run-Ab12Cd/a", "App-run-Ab12Cde/a", "App-Ab12Cd/a"})
        ASSERT_TRUE(TestFiles::write(system.filePath(other), "a"));
    auto running = std::make_unique<ProcessTemporaryFolder>("App");
    ASSERT_FALSE(running->path().isEmpty()) << running->errorString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(system.filePath("App-run-Ab12Cd")));

    // A second instance in the same, still running process must not take the first one's folder
    // for a leftover.
    ProcessTemporaryFolder later("App");
    EXPECT_TRUE(later.path().startsWith(system.path() + "/App-run-")) << later.path().toStdString();
    EXPECT_NE(later.path(), running->path());
    EXPECT_TRUE(QFileInfo(running->path()).isDir()) << "its process still runs";
    EXPECT_EQ(TestFiles::mode(later.path()), 0700u);
    // Five folders match "App*": Apple-run-Ab12Cd, App-run-Ab12Cde, App-Ab12Cd, running's and
    // later's. All three that are not this program's runs survived.
    EXPECT_EQ(QDir(system.path()).entryList({"App*"}, QDir::Dirs).size(), 5);

    const QString ended = running->path();
    // Destroying the object removes its folder.
    running.reset();
    EXPECT_FALSE(QFileInfo::exists(ended));
}

TEST(ProcessTemporaryFolder, AnotherUsersFolderIsLeftAlone)
{
    // Only root can chown a folder to another uid; the test uses uid and gid 65534 for that.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    QTemporaryDir system;
    const ScopedEnvironment temporary("TMPDIR", system.path().toUtf8());
    // The name has the shape of an ended run's folder, so only its owner tells it apart; finding
    // it still there shows that ownership is checked.
    const QString foreign = system.filePath("App-run-Ef34Gh");
    ASSERT_TRUE(QDir().mkdir(foreign));
    ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    ProcessTemporaryFolder folder("App");
    EXPECT_TRUE(QFileInfo(foreign).isDir());
}

}  // namespace
