/*
 * Tests RegularFile: read and isReadable accept a regular file, directly or through a link, and
 * refuse at once anything else, naming its kind in a fixed message. otherKind gives that kind, or
 * an empty string for a regular or missing file. Each case makes its object at key-N in one
 * temporary folder.
 */
#include "platform/files/RegularFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

// Nothing here may wait: a FIFO nobody writes into would hold an open or a read until the suite's time-out.
TEST(RegularFileTest, readsARegularFileAndRefusesEverythingElseAtOnce)
{
    QTemporaryDir folder;
    // listen() makes a Unix socket at the path, and the server lives until the end of the test.
    QLocalServer socket;
    struct Case
    {
        const char *what;
        // Makes what the path names; false when it could not.
        std::function<bool(const QString &path)> make;
        QString kind;  // empty: a regular file, read whole
    };
    // Links are followed, so a link counts as what it points to. /dev/zero and /dev/urandom would
    // never end a read; both are refused as devices.
    const Case cases[] = {
        {"a file", [](const QString &path) { return TestFiles::write(path, "key text\n"); }, {}},
        {"a link to a file",
         [&](const QString &path) {
             return TestFiles::write(folder.filePath("target"), "key text\n")
                    && QFile::link(folder.filePath("target"), path);
         },
         {}},
        {"a FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "a FIFO"},
        {"a link to a FIFO",
         [&](const QString &path) {
             return ::mkfifo(QFile::encodeName(folder.filePath("fifo")).constData(), 0600) == 0
                    && QFile::link(folder.filePath("fifo"), path);
         },
         "a FIFO"},
        {"/dev/zero", [](const QString &path) { return QFile::link("/dev/zero", path); }, "a device"},
        {"/dev/urandom", [](const QString &path) { return QFile::link("/dev/urandom", path); }, "a device"},
        {"a folder", [](const QString &path) { return QDir().mkdir(path); }, "a directory"},
        {"a socket", [&](const QString &path) { return socket.listen(path); }, "a socket"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("key-%1").arg(&c - cases));
        ASSERT_TRUE(c.make(path));
        EXPECT_EQ(RegularFile::otherKind(path), c.kind);
        QString error;
        // read and isReadable share one error string, and on a refusal both set the same text.
        const std::optional<QByteArray> read = RegularFile::read(path, &error);
        const bool readable = RegularFile::isReadable(path, &error);
        if (c.kind.isEmpty()) {
            EXPECT_EQ(read, QByteArray("key text\n")) << error.toStdString();
            EXPECT_TRUE(readable);
        } else {
            EXPECT_FALSE(read);
            EXPECT_FALSE(readable);
            EXPECT_EQ(error, QStringLiteral("file to open is %1, not a regular file").arg(c.kind));
        }
    }
    QString error;
    EXPECT_FALSE(RegularFile::read(folder.filePath("missing"), &error));
    // For a missing file the error is the system's text for the failed open.
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_TRUE(RegularFile::otherKind(folder.filePath("missing")).isEmpty()) << "nothing there yet is no refusal";
}
