/*
 * Checks that FolderArchive::zipTo packs a folder into a zip whose entries start with the folder's
 * own name. Hidden files and empty folders are kept, and symbolic links are stored as links, not
 * followed. It also checks that an empty destination or a missing folder makes the call fail
 * without writing anything. readArchive reads the result back with libzip into a map from entry
 * name to content and a link flag.
 */
#include "upload/items/FolderArchive.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

namespace {

struct Entry
{
    QByteArray content;
    bool isLink = false;
};

// Returns an empty map when the archive cannot be opened, so a bad archive shows up as missing
// entries.
QMap<QString, Entry> readArchive(const QString &path)
{
    QMap<QString, Entry> entries;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t status;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &status);
        // The buffer is sized from the entry's stat first; an entry that cannot be opened keeps
        // zero-filled bytes.
        QByteArray content(static_cast<qsizetype>(status.size), '\0');
        if (zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(file, content.data(), status.size);
            zip_fclose(file);
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
        // The link flag comes from the Unix mode held in the high 16 bits of the external
        // attributes.
        entries.insert(QString::fromUtf8(status.name), {content, S_ISLNK(attributes >> 16)});
    }
    zip_close(archive);
    return entries;
}

}

TEST(FolderArchive, HoldsTheFolderWithLinksStoredNotFollowed)
{
    QTemporaryDir root;
    TestFiles::write(root.filePath("photos/a.txt"), "first");
    TestFiles::write(root.filePath("photos/nested/b.txt"), "second");
    TestFiles::write(root.filePath("photos/.hidden"), "hidden");
    TestFiles::write(root.filePath("secret/key"), "outside");
    // Both links point outside the folder, so storing them as links keeps the outside file's bytes
    // out of the archive.
    QFile::link(root.filePath("secret/key"), root.filePath("photos/link-to-file"));
    QFile::link(root.filePath("secret"), root.filePath("photos/link-to-folder"));
    QDir().mkpath(root.filePath("photos/empty"));

    const QString destination = root.filePath("photos.zip");
    ASSERT_TRUE(FolderArchive::zipTo(root.filePath("photos"), destination));

    const QMap<QString, Entry> entries = readArchive(destination);
    // QMap keys come out sorted, so the expected list is in sorted order, with folders ending in a
    // slash.
    EXPECT_EQ(entries.keys(),
              (QStringList{"photos/", "photos/.hidden", "photos/a.txt", "photos/empty/", "photos/link-to-file",
                           "photos/link-to-folder", "photos/nested/", "photos/nested/b.txt"}));
    EXPECT_EQ(entries.value("photos/nested/b.txt").content, "second");
    EXPECT_TRUE(entries.value("photos/link-to-file").isLink);
    // A link entry holds its target path, not the bytes of the file it points to.
    EXPECT_EQ(entries.value("photos/link-to-file").content, QFile::encodeName(root.filePath("secret/key")));
    EXPECT_TRUE(entries.value("photos/link-to-folder").isLink);
}

TEST(FolderArchive, FailsWithoutDestinationOrFolder)
{
    QTemporaryDir root;
    TestFiles::write(root.filePath("photos/a.txt"), "first");
    EXPECT_FALSE(FolderArchive::zipTo(root.filePath("photos"), QString()));
    EXPECT_FALSE(FolderArchive::zipTo(root.filePath("missing"), root.filePath("missing.zip")));
    // The failed call leaves no partial zip behind and adds nothing inside the source folder.
    EXPECT_FALSE(QFile::exists(root.filePath("missing.zip")));
    EXPECT_EQ(QDir(root.filePath("photos")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"a.txt"});
}
