/*
 * Tests how an upload stages its item: a private copy in a 32-character folder under application
 * support, removed with the upload, and leftover staging folders swept at start. Each test drives
 * the engine through EngineFixture, which supplies the items folder m_items, the fake transport
 * and the records of alerts and posted notifications. Loops call TearDown and then SetUp between
 * cases so that each case is checked on its own. Files are read back with contents() and compared
 * with the bytes written.
 */
#include "platform/files/FileLocations.h"
#include "tests/support/TestFiles.h"
#include "tests/support/upload/EngineFixture.h"
#include "upload/engine/UploadStaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Reads a whole file. A file that cannot be opened yields an empty array, so the byte comparisons
// that use it fail rather than pass.
QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The files of ours that lie in the application-support folder next to the uploads' staging.
const QList<std::pair<QString, QByteArray>> ownFiles = {
    {"History.sqlite", "the history store"},
    {"knownHosts", "[example.test]:22 ssh-ed25519 AAAA"},
};

// The mode bits alone, without the flags Qt adds for the current user.
QFile::Permissions modeOf(QFile::Permissions permissions)
{
    // Clears the three user bits. For example, ReadOwner|WriteOwner|ReadUser|WriteUser comes back
    // as ReadOwner|WriteOwner, which lets the results be compared with plain owner, group and
    // other modes.
    return permissions & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

using StagingTest = EngineFixture;

}

// Each case puts the item where a staging copy or one of our files could collide with it. The
// upload must send the item's bytes and leave both the contents and the listing of our files
// untouched.
TEST_F(StagingTest, NoItemNameMeetsAFileThatIsNotTheUploadsOwnCopy)
{
    struct Case
    {
        const char *what;
        QString folder;  // where the item lies
        QString name;
    };
    const QList<Case> cases = {
        {"text handed over by another program", FileLocations::applicationSupportDirectory(), "pb-AbCdEfGhIj.txt"},
        {"a file named like the history store", m_items.path(), "History.sqlite"},
        {"a file named like the known hosts", m_items.path(), "knownHosts"},
    };
    for (const Case &c : cases) {
        // Resets the fixture, so the alerts, notifications and folder listing checked below belong
        // to this case alone.
        TearDown();
        SetUp();
        // Our files are written before the item, so in the first case the item lies beside them in
        // the same folder.
        for (const auto &[name, bytes] : ownFiles)
            TestFiles::write(FileLocations::applicationSupportDirectory() + name, bytes);
        const QString item = QDir(c.folder).filePath(c.name);
        TestFiles::write(item, "the item");

        // Blocks until the engine started by upload() has finished, so every check sees the
        // upload's final state.
        waitUntilDone(upload(item));

        // On failure, prints the first alert's text. value(0) gives a default alert when the list
        // is empty.
        EXPECT_TRUE(alerts().isEmpty()) << c.what << ": " << alerts().value(0).informativeText.toStdString();
        EXPECT_EQ(transport().sentBytes(), "the item") << c.what;
        EXPECT_EQ(posted("uploadEnd").size(), 1) << c.what;
        QStringList left;
        // The expected listing is built in ownFiles order, and the comparison below holds it to
        // that order.
        for (const auto &[name, bytes] : ownFiles) {
            EXPECT_EQ(contents(FileLocations::applicationSupportDirectory() + name), bytes) << c.what;
            left << name;
        }
        // The staging folder went with the upload, and so did the handed-over text file.
        EXPECT_EQ(applicationSupportEntries(), left) << c.what;
    }
}

// Two modes, owner-only and world-readable, show that the copy takes the item's own mode while its
// folder is owner-only either way.
TEST_F(StagingTest, CopiesKeepTheItemsModeInAPrivateFolder)
{
    for (const QFile::Permissions mode : {QFile::ReadOwner | QFile::WriteOwner,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther}) {
        TearDown();
        SetUp();
        const QString item = writeFile("private.txt");
        ASSERT_TRUE(QFile::setPermissions(item, mode));

        waitUntilDone(upload(item));

        // The fake transport records the path and permissions of the copy it was given.
        const FakeTransport::Staged staged = transport().staged();
        EXPECT_EQ(modeOf(staged.permissions), mode) << staged.path.toStdString();
        EXPECT_EQ(modeOf(staged.folderPermissions), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The copy's parent folder carries a 32-character staging name.
        EXPECT_EQ(QFileInfo(staged.path).dir().dirName().size(), 32);
        // The copy's grandparent is application support itself, so the copy lies one folder deep.
        // The trailing slash matches the directory string, which ends in one.
        EXPECT_EQ(QFileInfo(QFileInfo(staged.path).path()).path() + "/", FileLocations::applicationSupportDirectory());
        // After the upload, neither the copy nor its folder is left.
        EXPECT_TRUE(applicationSupportEntries().isEmpty());
    }
}

// Only folders named with exactly 32 letters or digits count as leftovers. Files, shorter or
// longer names, names with other characters, and what a link points to are all kept.
TEST_F(StagingTest, LeftoversOfInterruptedUploadsGoAtStartAndNothingElse)
{
    const QString folder = FileLocations::applicationSupportDirectory();
    const QStringList leftovers = {"aB3dE5gH7jK9mN1pQ3sT5vX7zA9cE1gI", "0123456789abcdefghijklmnopqrstuv"};
    for (const QString &name : leftovers)
        TestFiles::write(folder + name + "/Holiday-photo.png", "copy");
    const QStringList kept = {
        "History.sqlite",
        "aB3dE5gH7jK9mN1pQ3sT5vX7zA9cE1gI-medium.png",  // a thumbnail: a file, not a folder
        "short/file",  // not a staging name
        "aB3dE5gH7jK9mN1pQ3sT5vX7zA9cE1gIx/file",  // one character too long
        "aB3dE5gH7jK9mN1pQ3sT5vX7zA9cE1g-/file",  // not only letters and digits
    };
    for (const QString &path : kept)
        TestFiles::write(folder + path, "ours");
    const QString elsewhere = writeFile("elsewhere/file");
    // A symbolic link with a staging name that points to a folder outside application support.
    // Only the target's file is checked afterwards.
    ASSERT_TRUE(QFile::link(QFileInfo(elsewhere).path(), folder + "Zz3dE5gH7jK9mN1pQ3sT5vX7zA9cE1gI"));

    // Called directly, as at start, with no upload running.
    UploadStaging::removeLeftovers();

    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString();
    for (const QString &path : kept)
        EXPECT_EQ(contents(folder + path), "ours") << path.toStdString();
    // The file behind the link still holds what writeFile put in it.
    EXPECT_EQ(contents(elsewhere), "content");
}
