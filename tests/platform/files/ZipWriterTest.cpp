/*
 * Tests ZipWriter::write, which takes a list of item paths, an optional root folder name and an
 * archive path, and returns an empty string on success or an error otherwise. The archives are
 * checked with the external tools zipinfo and unzip. The fixture builds a tree with absolute and
 * relative links, a link to a folder outside, and two files of the same name. The tests check the
 * entries, the contents, which entries are stored as links, a round trip of many files of
 * different sizes, and that a failed write leaves no archive.
 */
#include "platform/files/ZipWriter.h"

#include "tests/support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns only the program's standard output; waitForFinished uses Qt's default time-out.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished()) << program.toStdString();
    return process.readAllStandardOutput();
}

class ZipWriterTest : public testing::Test
{
protected:
    QTemporaryDir folder;

    void SetUp() override
    {
        // `outside` is reachable from proj only through links, so finding its secret in an archive
        // would mean a link was followed.
        write("outside/secret.txt", "SECRET");
        write("proj/readme.txt", "read me");
        write("proj/sub/data.bin", QByteArray("\x00\x01\x02", 3));
        link(folder.filePath("outside/secret.txt"), "proj/link-out");
        link(folder.filePath("outside"), "proj/link-dir");
        // A relative link that stays inside proj.
        link("sub/data.bin", "proj/inner-link");
        write("a.txt", "first a");
        write("b.txt", "b");
        // This has the same file name as a.txt in another folder; used for the duplicate case.
        write("other/a.txt", "second a");
        // A link given directly as an item rather than found inside a folder.
        link(folder.filePath("outside/secret.txt"), "chosen-link");
    }

    void write(const QString &path, const QByteArray &content)
    {
        ASSERT_TRUE(TestFiles::write(folder.filePath(path), content));
    }

    void link(const QString &target, const QString &path) { ASSERT_TRUE(QFile::link(target, folder.filePath(path))); }

    // Turns names relative to the fixture's folder into absolute paths.
    QStringList items(const QStringList &names) const
    {
        QStringList paths;
        for (const QString &name : names)
            paths << folder.filePath(name);
        return paths;
    }
};

TEST_F(ZipWriterTest, StoresEachItemUnderItsNameAndNeverFollowsLinksInsideFolders)
{
    struct Case
    {
        const char *what;
        QStringList items;
        QString root;
        QStringList entries;
        QMap<QString, QByteArray> contents;  // as unzip extracts them: a link's content is its target text
        QStringList links;
    };
    // With no root, the entries sit under the item's own name. Links inside folders are stored as
    // links, and link-dir is not entered. With a root, the items sit under it by their last name,
    // so proj/sub becomes sub/. A link chosen as an item is stored as its target's file.
    const QList<Case> cases = {
        {"one folder",
         {"proj"},
         {},
         {"proj/", "proj/inner-link", "proj/link-dir", "proj/link-out", "proj/readme.txt", "proj/sub/", "proj/sub/data.bin"},
         {{"proj/readme.txt", "read me"}, {"proj/sub/data.bin", QByteArray("\x00\x01\x02", 3)},
          {"proj/link-out", folder.filePath("outside/secret.txt").toUtf8()}, {"proj/inner-link", "sub/data.bin"}},
         {"proj/inner-link", "proj/link-dir", "proj/link-out"}},
        {"several items below one folder",
         {"a.txt", "b.txt", "proj/sub"},
         "Files-2026-03-09-14-05-59-AbCd1234",
         {"Files-2026-03-09-14-05-59-AbCd1234/", "Files-2026-03-09-14-05-59-AbCd1234/a.txt",
          "Files-2026-03-09-14-05-59-AbCd1234/b.txt", "Files-2026-03-09-14-05-59-AbCd1234/sub/",
          "Files-2026-03-09-14-05-59-AbCd1234/sub/data.bin"},
         {{"Files-2026-03-09-14-05-59-AbCd1234/a.txt", "first a"}},
         {}},
        {"a link the user chose is taken as its file", {"chosen-link"}, {}, {"chosen-link"}, {{"chosen-link", "SECRET"}}, {}},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // The archives are named 0.zip, 1.zip and 2.zip by the case's index.
        const QString archive = folder.filePath(QStringLiteral("%1.zip").arg(i));
        ASSERT_EQ(ZipWriter::write(items(c.items), c.root, archive), QString());
        // zipinfo -1 prints one name per line; sorting makes the order fixed for the comparison.
        QStringList entries = QString::fromUtf8(run("zipinfo", {"-1", archive})).split('\n', Qt::SkipEmptyParts);
        entries.sort();
        EXPECT_EQ(entries, c.entries);
        for (auto content = c.contents.cbegin(); content != c.contents.cend(); ++content)
            EXPECT_EQ(run("unzip", {"-p", archive, content.key()}), content.value()) << content.key().toStdString();
        for (const QString &entry : c.entries) {
            // zipinfo's listing of one entry starts with its mode string, and 'l' marks a symbolic
            // link.
            const bool isLink = run("zipinfo", {archive, entry}).startsWith('l');
            EXPECT_EQ(isLink, c.links.contains(entry)) << entry.toStdString();
        }
    }
}

// All files of an archive go through one compressor, reset between them: each must still come back byte for byte,
// whatever its size around the compressor's read size, and keep its mode.
TEST_F(ZipWriterTest, EveryFileComesBackAsItWasThroughTheSharedCompressor)
{
    // The sizes are 0 and 1 bytes, 23 × 6000 = 138000 bytes of repeated text, and 1048579 bytes.
    QMap<QString, QByteArray> files = {
        {"many/empty", {}},
        {"many/one", "1"},
        {"many/text", QByteArray("upload link ferry wing ").repeated(6000)},
        {"many/random", QByteArray(1024 * 1024 + 3, Qt::Uninitialized)},
    };
    for (qsizetype i = 0; i < files["many/random"].size(); ++i)
        files["many/random"][i] = static_cast<char>((i * 7919) ^ (i >> 5));
    // There are 150 files of 5 × (13i + 1) bytes: 5 bytes for i = 0, up to 9690 bytes for i = 149.
    for (int i = 0; i < 150; ++i)
        files.insert(QStringLiteral("many/small-%1").arg(i), QByteArray("line ").repeated(i * 13 + 1));
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        write(file.key(), file.value());
    ASSERT_TRUE(QFile::setPermissions(folder.filePath("many/one"), QFile::ReadOwner | QFile::WriteOwner));
    const QString archive = folder.filePath("many.zip");

    ASSERT_EQ(ZipWriter::write({folder.filePath("many")}, {}, archive), QString());

    // unzip -t checks every entry's data and prints this summary when all pass.
    EXPECT_TRUE(run("unzip", {"-tq", archive}).startsWith("No errors detected"));
    for (const QString name : {"many/empty", "many/one", "many/text", "many/random", "many/small-149"})
        EXPECT_EQ(run("unzip", {"-p", archive, name}), files.value(name)) << name.toStdString();
    EXPECT_TRUE(run("zipinfo", {archive, "many/one"}).startsWith("-rw-------"));
}

TEST_F(ZipWriterTest, FailsWithoutLeavingAnArchive)
{
    struct Case
    {
        const char *what;
        QStringList items;
    };
    // Both cases use the root "Files", so the two a.txt files collide under one name.
    const QList<Case> cases = {
        {"two items with the same name", {"a.txt", "other/a.txt"}},
        {"an item that is gone", {"a.txt", "missing.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = folder.filePath("failed.zip");
        EXPECT_NE(ZipWriter::write(items(c.items), "Files", archive), QString());
        // The archive must not exist after either failure.
        EXPECT_FALSE(QFile::exists(archive));
    }
}

}
