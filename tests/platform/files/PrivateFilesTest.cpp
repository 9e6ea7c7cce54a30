/*
 * Tests PrivateFiles: write replaces a file whole, at mode 0600, through a temporary name in the
 * same folder that it never leaves behind, and on failure it reports the file and keeps the old
 * contents. removeLeftovers deletes only old temporary files of writes. makeFolder gives a folder
 * made or kept at 0700, and refuses links, files and another account's folders with a fixed
 * message. The helpers compare whole folder listings, so any stray file fails a test.
 */
#include "platform/files/PrivateFiles.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file compares equal to empty contents.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QTemporaryDir &folder)
{
    // Hidden and System are included so that dot-named temporary files and special entries also
    // show up. Sorting by name gives a fixed order for the comparisons.
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}

TEST(PrivateFilesTest, writesAFileWholeForItsUserAlone)
{
    // Names up to the longest a folder takes, 255 bytes: the temporary file's name must fit too.
    const QString names[] = {"secret.bin", QString(255, 'n'), QString(127, QChar(0xe9)) + 'x'};
    // The names are short, 255 ASCII bytes, and 127 two-byte UTF-8 characters plus 'x': 127 × 2 +
    // 1 = 255 bytes.
    for (const QString &name : names) {
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        // The first write creates the file and the second replaces it; both must end at mode 0600.
        for (const QByteArray &contents : {QByteArray("first"), QByteArray("again, replaced")}) {
            QString error;
            ASSERT_TRUE(PrivateFiles::write(path, contents, &error)) << error.toStdString();
            EXPECT_EQ(contentsOf(path), contents);
            EXPECT_EQ(TestFiles::mode(path), 0600u);
        }
        EXPECT_EQ(entriesOf(folder), QStringList{name}) << "no temporary file is left behind";
    }
}

TEST(PrivateFilesTest, removesOnlyTheOldTemporaryFilesOfWrites)
{
    QTemporaryDir folder;
    // An hour ago is old enough to count as a leftover.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Makes an empty file whose modification time is set to `modified`.
    const auto make = [&](const QString &name, const QDateTime &modified) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    // Of all the files made here, only this one is expected to go: it starts with a dot, ends in
    // the write suffix plus six characters, and is old.
    make(".net.quorvo.Ferrywing.plist.ferrywing-a1B2c3", old);
    // It has the same shape but is recent, so it is kept: the write may still be running.
    make(".History-unsaved.plist.ferrywing-Zz09Ab", QDateTime::currentDateTimeUtc());  // a write of another process
    make(".net.quorvo.Ferrywing.plist", old);
    // Without the leading dot it is kept, even though it is old and has the suffix.
    make("thumbnail.ferrywing-Zz09Ab", old);
    make(".keep.txt", old);
    // Files of others with the shape of a name and six letters.
    make(".history.sqlite.backup", old);
    // A dot, a name and six characters without the write suffix are not enough to be removed.
    make(".notes.txt.a1B2c3", old);
    // A link of the right shape is kept, and so is the file it points to.
    ASSERT_TRUE(QFile::link(folder.filePath(".keep.txt"), folder.filePath(".link.plist.ferrywing-Qw12Er")));

    PrivateFiles::removeLeftovers(folder.path());
    EXPECT_EQ(entriesOf(folder),
              (QStringList{".History-unsaved.plist.ferrywing-Zz09Ab", ".history.sqlite.backup", ".keep.txt",
                           ".link.plist.ferrywing-Qw12Er", ".net.quorvo.Ferrywing.plist", ".notes.txt.a1B2c3",
                           "thumbnail.ferrywing-Zz09Ab"}));
}

TEST(PrivateFilesTest, aWriteThatFailsSaysWhyAndMakesNothing)
{
    QTemporaryDir folder;
    QString error;
    // The parent folder does not exist, so the write fails, says why, and makes no temporary file
    // either.
    EXPECT_FALSE(PrivateFiles::write(folder.filePath("missing/secret.bin"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Small files are where a buffered writer lost the failure: nothing reached the disk before its flush.
TEST(PrivateFilesTest, aFullDiskFailsTheWriteAndKeepsTheFileAsItWas)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("History-unsaved.plist");
    // The error pointer can be left out.
    ASSERT_TRUE(PrivateFiles::write(path, "the rows kept so far"));
    // The small case and the 100000-byte case both have to fail on the full disk.
    for (const QByteArray &contents : {QByteArray("the rows kept so far, and one more"), QByteArray(100000, 'x')}) {
        QString error;
        bool written = true;
        {
            // The block ends `disk` before the checks that follow.
            const FullDisk disk(8);
            written = PrivateFiles::write(path, contents, &error);
        }
        EXPECT_FALSE(written) << contents.size() << " bytes";
        // The message names the file the write was for.
        EXPECT_TRUE(error.contains(QStringLiteral("History-unsaved.plist"))) << error.toStdString();
        EXPECT_EQ(contentsOf(path), QByteArray("the rows kept so far"));
        EXPECT_EQ(entriesOf(folder), QStringList{"History-unsaved.plist"}) << "the partial file is removed";
    }
}

// Another account can plant a link under a name the user picks in a shared folder.
TEST(PrivateFilesTest, aLinkAtThePathIsReplacedAndItsTargetLeftAlone)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(".bashrc");
    // The target is written first, so its contents are known.
    ASSERT_TRUE(PrivateFiles::write(target, "export PATH"));
    const QString path = folder.filePath("work.ferrywingconnection");
    ASSERT_TRUE(QFile::link(target, path));

    // Writing to the link's path must put a new regular file there, not write through the link
    // into its target.
    ASSERT_TRUE(PrivateFiles::write(path, "the export"));
    EXPECT_EQ(contentsOf(target), QByteArray("export PATH"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contentsOf(path), QByteArray("the export"));
    EXPECT_EQ(TestFiles::mode(path), 0600u);
}

TEST(PrivateFilesTest, aFolderForSecretsIsThisUsersAlone)
{
    // What the name holds already.
    struct Case
    {
        // Names the case in the trace.
        const char *what;
        std::function<bool(const QString &path)> make;  // nothing made: the folder is missing
        QString refusal;  // empty: the folder is made or kept, 0700
    };
    QTemporaryDir folder;
    // Only root can chown the folder in the last case, and the account "nobody" may not exist, so
    // both are checked.
    const bool root = ::geteuid() == 0;
    const passwd *nobody = ::getpwnam("nobody");
    const Case cases[] = {
        {"missing", [](const QString &) { return true; }, {}},
        {"open to everyone",
         [](const QString &path) { return QDir().mkdir(path) && ::chmod(QFile::encodeName(path), 0777) == 0; },
         {}},
        {"a link to a folder",
         [&](const QString &path) {
             return QDir().mkdir(folder.filePath("elsewhere"))
                    && ::chmod(QFile::encodeName(folder.filePath("elsewhere")), 0755) == 0
                    && QFile::link(folder.filePath("elsewhere"), path);
         },
         "%1 is a link or a file, not a folder"},
        {"a dangling link", [](const QString &path) { return QFile::link("/nonexistent", path); },
         "%1 is a link or a file, not a folder"},
        {"a file", [](const QString &path) { return TestFiles::write(path, ""); },
         "%1 is a link or a file, not a folder"},
        {"another account's",
         [&](const QString &path) {
             // This is false when the test is not root or there is no "nobody" account; the loop
             // then skips the case.
             return root && nobody && QDir().mkdir(path)
                    && ::chown(QFile::encodeName(path), nobody->pw_uid, nobody->pw_gid) == 0;
         },
         "%1 belongs to another account"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // &c - cases is the case's index, so each case gets its own name, keys-0 to keys-5.
        const QString path = folder.filePath(QStringLiteral("keys-%1").arg(&c - cases));
        if (!c.make(path)) {
            // Making the object may fail only for the other account's folder, and only when the
            // test is not root.
            ASSERT_FALSE(root) << "only root can give a folder to another account";
            continue;
        }
        QString error;
        // makeFolder returns true exactly for the cases without a refusal.
        EXPECT_EQ(PrivateFiles::makeFolder(path, &error), c.refusal.isEmpty()) << error.toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(TestFiles::mode(path), 0700u);
        } else {
            EXPECT_EQ(error, c.refusal.arg(path));
        }
    }
    EXPECT_EQ(TestFiles::mode(folder.filePath("elsewhere")), 0755u) << "nothing was changed through the link";
}
