/*
 * Checks where FileLocations puts its folders under the XDG variables. Each case points HOME and
 * one variable below a fresh temporary root through ScopedEnvironment, then calls the folder
 * function. The result is compared with the expected path, with the application name filled in for
 * %1, and must end in exactly one slash and exist. Separate tests cover a support folder that
 * cannot be created and the private temporary folder.
 */
#include "platform/FileLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Points one XDG variable somewhere else for the length of a test.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        // A null value unsets the variable, which lets a case test the fallback below HOME.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // Restores the exact earlier state: a variable that had been set, even to an empty value,
        // gets its old value back, and one that had not been set is removed.
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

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
    QTemporaryDir m_root;
};

}

TEST_P(FileLocationsFolders, EndsInOneSlashAndExists)
{
    const FolderCase &folderCase = GetParam();
    const QString root = m_root.path();
    // HOME also points below the root, so fallback paths such as /home/.local/share/ are created
    // there and never in the real home.
    const ScopedEnvironment home("HOME", (root + "/home").toUtf8());
    const QByteArray value =
        folderCase.valueBelowRoot.isNull() ? QByteArray() : (root + folderCase.valueBelowRoot).toUtf8();
    const ScopedEnvironment variable(folderCase.variable, value);
    const QString folder = folderCase.folder();
    // For example, XDG_DATA_HOME set to root + "/a/b/c/" must give root + "/a/b/c/<app>/", despite
    // the trailing slash on the variable and the parents that did not exist yet.
    EXPECT_EQ(folder, root + folderCase.expectedBelowRoot.arg(QCoreApplication::applicationName()));
    EXPECT_TRUE(folder.endsWith('/') && !folder.endsWith("//")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Plain concatenation of the folder and a file name must give a file directly inside the
    // folder.
    EXPECT_EQ(QFileInfo(folder + "History.sqlite").dir().absolutePath() + "/", folder);
}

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

TEST(FileLocations, SupportFolderIsEmptyWhenItCannotBeCreated)
{
    QTemporaryDir root;
    // A plain file stands where the data folder's parent would be, so no folder can be created
    // below it.
    QFile blocker(root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const ScopedEnvironment data("XDG_DATA_HOME", blocker.fileName().toUtf8());
    EXPECT_EQ(FileLocations::applicationSupportDirectory(), QString());
}

TEST(FileLocations, TemporaryFolderIsPrivateAndStable)
{
    const QString folder = FileLocations::temporaryDirectory();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith('/'));
    // The folder must differ from the shared temporary folder itself.
    EXPECT_NE(QDir(folder), QDir(QDir::tempPath()));
    EXPECT_NE(QDir(folder), QDir("/tmp"));
    struct stat status = {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // Only the owner may read, write or enter it.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // A second call must return the same path.
    EXPECT_EQ(FileLocations::temporaryDirectory(), folder);
}
