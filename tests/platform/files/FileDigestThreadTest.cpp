/*
 * Tests FileDigestThread, a copyable handle to a file's digest. Made by start or by now, its
 * result on the original and on a copy equals Crypto::digest of the content, for both MD5 and
 * SHA-256. It gives std::nullopt for a missing file or a default-constructed handle. Handles
 * dropped while a large file is being digested must stop and leave nothing behind.
 */
#include "platform/files/FileDigestThread.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Algorithm = Crypto::Algorithm;

TEST(FileDigestThread, GivesTheFilesDigestToEveryCopyWhetherStartedOrTakenAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The odd size, 3 MiB plus 7 bytes, ends on a partial read for any power-of-two chunk size.
    const QByteArray content = Crypto::randomBytes(3 * 1024 * 1024 + 7);
    const QString path = folder.filePath(QStringLiteral("file"));
    ASSERT_TRUE(TestFiles::write(path, content));
    const struct
    {
        const char *name;
        std::function<FileDigestThread(Algorithm, const QString &)> make;
    } ways[] = {{"start", FileDigestThread::start}, {"now", FileDigestThread::now}};
    for (const auto &way : ways) {
        for (const Algorithm algorithm : {Algorithm::Md5, Algorithm::Sha256}) {
            SCOPED_TRACE(way.name);
            const FileDigestThread digest = way.make(algorithm, path);
            const FileDigestThread copy = digest;
            EXPECT_EQ(copy.result(), Crypto::digest(algorithm, content));
            EXPECT_EQ(digest.result(), copy.result());
        }
        EXPECT_EQ(way.make(Algorithm::Md5, folder.filePath(QStringLiteral("missing"))).result(), std::nullopt);
    }
    EXPECT_EQ(FileDigestThread().result(), std::nullopt);
}

TEST(FileDigestThread, ADigestDroppedWhileRunningStopsAndLeavesNothingBehind)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("large"));
    // The 64 MiB file keeps each digest below working while its handle, a temporary, is destroyed
    // at the end of its statement.
    ASSERT_TRUE(TestFiles::write(path, QByteArray(64 * 1024 * 1024, 'x')));
    // Under the sanitizers, a thread left reading its stop flag after the digest went would be reported here.
    for (int round = 0; round < 4; ++round)
        FileDigestThread::start(Algorithm::Sha256, path);
}

}
