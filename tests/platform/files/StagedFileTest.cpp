/*
 * Tests StagedFile::place, which puts an item at a new path and returns an empty string on success
 * or an error otherwise. On the same file system the staged file is a hard link, with the same
 * inode; elsewhere it is a copy. Either way it keeps the item's mode, and removing it leaves the
 * item intact. It never overwrites a file, and it leaves nothing behind when the item is missing.
 */
#include "platform/files/StagedFile.h"

#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// If stat fails, the struct stays zeroed.
struct stat statusOf(const QString &path)
{
    struct stat status{};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // If the open fails, this returns an empty array.
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// On the file system of the item, a hard link; on another one (a memory file system), a copy; either way the staged
// file reads as the item, keeps its mode, and taking it away leaves the item as it was.
TEST(StagedFile, PlacesTheItemWithoutTouchingIt)
{
    QTemporaryDir items;
    QTemporaryDir sameSystem;
    QTemporaryDir otherSystem(QStringLiteral("/dev/shm/staged-file-test-XXXXXX"));
    ASSERT_TRUE(items.isValid() && sameSystem.isValid());
    struct Case
    {
        const char *what;
        QString folder;
        bool linked;
    };
    QList<Case> cases = {{"same file system", sameSystem.path(), true}};
    // The copy case is added only when /dev/shm could be used and lies on a different device;
    // otherwise only the hard-link case runs.
    if (otherSystem.isValid() && statusOf(otherSystem.path()).st_dev != statusOf(items.path()).st_dev)
        cases.append({"other file system", otherSystem.path(), false});
    // The content is 300 × 1024 + 3 = 307203 bytes.
    const QByteArray content = QByteArray(300 * 1024, 'x') + "end";
    for (const unsigned mode : {0600u, 0644u}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // The mode is written in base 8, giving item-600.txt and item-644.txt.
            const QString item = items.filePath(QStringLiteral("item-%1.txt").arg(mode, 0, 8));
            ASSERT_TRUE(TestFiles::write(item, content));
            ASSERT_EQ(::chmod(QFile::encodeName(item).constData(), mode), 0);
            const QString staged = c.folder + QStringLiteral("/staged-%1.txt").arg(mode, 0, 8);

            EXPECT_EQ(StagedFile::place(item, staged), QString());

            EXPECT_EQ(contents(staged), content);
            EXPECT_EQ(TestFiles::mode(staged), mode);
            // Same inode means a hard link; a copy has its own.
            EXPECT_EQ(statusOf(staged).st_ino == statusOf(item).st_ino, c.linked);
            ASSERT_TRUE(QFile::remove(staged));
            EXPECT_EQ(contents(item), content);
            EXPECT_EQ(TestFiles::mode(item), mode);
        }
    }
}

TEST(StagedFile, NeverReplacesAFileOrLeavesAHalfCopy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(TestFiles::write(folder.filePath("item"), "item"));
    ASSERT_TRUE(TestFiles::write(folder.filePath("there"), "there already"));

    // The destination already exists, so place fails and the file there keeps its contents.
    EXPECT_NE(StagedFile::place(folder.filePath("item"), folder.filePath("there")), QString());
    EXPECT_EQ(contents(folder.filePath("there")), "there already");

    EXPECT_NE(StagedFile::place(folder.filePath("missing"), folder.filePath("staged")), QString());
    EXPECT_FALSE(QFile::exists(folder.filePath("staged")));
}

}
