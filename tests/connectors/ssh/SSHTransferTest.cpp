/*
 * Tests uploads over an authorized session against a live server. It covers SCP and SFTP writes,
 * the sender that replaces a file in one step, settling leftovers of interrupted renames,
 * progress, the SFTP write window, and abort. The fixture AuthorizedSshTest supplies session,
 * sftp, folder, knownHosts, local, localFile and contentsOf. Remote results are read back through
 * the local file system at the remote path. Names holding quotes and shell substitutions check
 * that no name is run by a shell, by looking for the marker files a substitution would create.
 */
#include "tests/connectors/ssh/AuthorizedSshTest.h"

#include "connectors/ssh/QVSSHFileSender.h"

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>

using Kind = QVSSHError::Kind;
using FileKind = QVSFTPChannel::FileKind;

namespace {

// Names a shell would act on: a command substitution that would leave a marker file in the user's home.
const QString hostileName = QStringLiteral("dir with 'quote\" $(touch shell-ran) `touch shell-ran-too`");

// Home folder of the test user on this machine, where a command started by the server's shell
// would run; empty if the user is unknown.
QString remoteHome()
{
    const passwd *entry = getpwnam(SshPeer::user().toUtf8().constData());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

// Masks st_mode down to the permission, setuid, setgid and sticky bits, dropping the file type
// bits.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// resize extends the new empty file with zeros to the requested size, without any write loop.
QString makeLargeFile(const QString &path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.resize(size);
    return path;
}

}

class SSHTransferTest : public AuthorizedSshTest
{
};

// The remote file must be 0644 whatever the local mode, so neither execute bits nor a private mode
// carry over.
TEST_F(SSHTransferTest, ScpPublishesFilesReadableByAllWhateverTheirLocalMode)
{
    struct Case
    {
        const char *name;
        QFile::Permissions local;
        mode_t remote;
    };
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions rwr = rw | QFile::ReadGroup | QFile::ReadOther;
    const QList<Case> cases = {
        {"staged copy rw-r--r--", rwr, 0644},
        {"executable rwxr-xr-x", rwr | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther, 0644},
        {"private rw-------", rw, 0644},
    };
    for (const Case &c : cases) {
        // Content differs per case, so a file left by an earlier case cannot pass.
        const QByteArray contents = QByteArray(c.name).repeated(1000);
        const QString remote = folder + '/' + c.name + ".txt";
        ASSERT_TRUE(session->uploadFile(localFile(c.name, contents, c.local), remote)) << c.name;
        EXPECT_EQ(contentsOf(remote), contents) << c.name;
        EXPECT_EQ(modeOf(remote), c.remote) << c.name;
    }
}

TEST_F(SSHTransferTest, NamesReachTheServerLiterally)
{
    const QString odd = folder + '/' + hostileName;
    ASSERT_TRUE(sftp->makeDirectory(odd));
    const QString file = localFile("plain.txt", "contents");

    EXPECT_TRUE(session->uploadFile(file, odd + "/by scp $(touch shell-ran).txt"))
        << session->error().lastError().toStdString();
    EXPECT_TRUE(sftp->writeFile(file, odd + "/by sftp 'x'.txt"));
    EXPECT_EQ(sftp->kind(odd), FileKind::Directory);

    EXPECT_EQ(contentsOf(odd + "/by scp $(touch shell-ran).txt"), "contents");
    EXPECT_EQ(contentsOf(odd + "/by sftp 'x'.txt"), "contents");
    // Exactly two entries must exist, so no name was split or expanded into other files.
    EXPECT_EQ(sftp->list(odd).value_or(QStringList()).size(), 2);
    // Each place a substituted command could have run in is searched for both markers.
    for (const QString &place : {remoteHome(), folder, odd}) {
        EXPECT_FALSE(QFile::exists(place + "/shell-ran")) << place.toStdString();
        EXPECT_FALSE(QFile::exists(place + "/shell-ran-too")) << place.toStdString();
    }
}

// The sender replaces a file in one step, over SFTP and over SCP's "mv", whatever the names hold.
TEST_F(SSHTransferTest, SenderReplacesFilesUnderOddNamesAndLeavesNoTemporaryFile)
{
    const QString odd = folder + '/' + hostileName;
    ASSERT_TRUE(sftp->makeDirectory(odd));
    // The same steps run against a full server and against one offering only SCP, where the sender
    // renames with "mv".
    for (const char *port : {"FW_TEST_SSH_PORT", "FW_TEST_SSH_SCP_ONLY_PORT"}) {
        SCOPED_TRACE(port);
        QVSSHSession other(SshPeer::hostText(port), SshPeer::user());
        ASSERT_TRUE(other.connect() && other.checkHostKey(knownHosts)
                    && other.authenticateByPassword(SshPeer::password()));
        // The leading '-' makes the name look like an option to a command such as mv.
        const QString remote = odd + "/-by 'x' $(touch shell-ran).txt";
        QVSSHFileSender sender(other);
        // Two sends to one name, so the second must replace the first.
        for (const QByteArray contents : {"earlier", "later"}) {
            const QVSSHError error = sender.send(localFile("plain.txt", contents), remote);
            EXPECT_FALSE(error.isError()) << error.lastError().toStdString();
        }
        EXPECT_EQ(contentsOf(remote), "later");
        // Only the final name remains: no temporary or set-aside file is left behind.
        EXPECT_EQ(sftp->list(odd).value_or(QStringList()), QStringList{QFileInfo(remote).fileName()});
        EXPECT_TRUE(sender.leftover().isEmpty());
        ASSERT_TRUE(sftp->removeFile(remote));
    }
    for (const QString &place : {remoteHome(), folder, odd}) {
        EXPECT_FALSE(QFile::exists(place + "/shell-ran")) << place.toStdString();
        EXPECT_FALSE(QFile::exists(place + "/shell-ran-too")) << place.toStdString();
    }
}

// After a rename whose answer was lost, what the server holds tells a done rename from an undone one: the temporary
// name of a whole file is gone only when the rename was done. The earlier file set aside goes only once the new one is
// verifiably under the name.
TEST_F(SSHTransferTest, SettlingALeftoverJudgesTheRenameByWhatTheServerHolds)
{
    using Outcome = QVSSHFileSender::Outcome;
    // later and sameSize are both 14 bytes long, so size alone cannot tell them apart.
    const char *later = "later contents";
    const char *sameSize = "other contents";
    struct Case
    {
        const char *name;
        // What the server holds under each name (nullptr: nothing), and whether the temporary file was whole.
        const char *temporary;
        const char *underName;
        const char *aside;
        bool whole;
        Outcome outcome;
        const char *nameAfter;
        const char *asideAfter;
    };
    // Trace: with the temporary name gone and a file of the whole size under the name, the rename
    // counts as done and the aside copy goes. With the temporary file still present, it is removed
    // and the earlier file returns to the name. A file of another size under the name keeps the
    // aside copy. A size of -1 accepts no file, even one of the same size.
    const QList<Case> cases = {
        {"done after the earlier file was set aside", nullptr, later, "earlier", true, Outcome::NewFileInPlace, later,
         nullptr},
        {"done onto a free name", nullptr, later, nullptr, true, Outcome::NewFileInPlace, later, nullptr},
        {"not done", later, nullptr, "earlier", true, Outcome::Removed, "earlier", nullptr},
        {"not done, the earlier file not yet set aside", later, "earlier", nullptr, true, Outcome::Removed, "earlier",
         nullptr},
        {"done, then another file took the name", nullptr, "another, longer file", "earlier", true, Outcome::Removed,
         "another, longer file", "earlier"},
        {"never whole, a file of the same size under the name", nullptr, sameSize, nullptr, false, Outcome::Removed,
         sameSize, nullptr},
    };
    const auto place = [this](const QString &remote, const char *contents) {
        if (contents) {
            ASSERT_TRUE(sftp->writeFile(localFile("placed", contents), remote));
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString remote = folder + "/name.txt";
        // Both the temporary and the aside name come from temporaryName for the same remote. The
        // size is the length of later when whole, and -1 otherwise.
        QVSSHFileSender::Leftover leftover{QVSSHFileSender::temporaryName(remote),
                                           QVSSHFileSender::temporaryName(remote), remote,
                                           c.whole ? qint64(qstrlen(later)) : -1};
        place(leftover.temporary, c.temporary);
        place(remote, c.underName);
        place(leftover.aside, c.aside);

        EXPECT_EQ(QVSSHFileSender::settleLeftover(*session, leftover), c.outcome);
        EXPECT_EQ(contentsOf(remote), c.nameAfter ? QByteArray(c.nameAfter) : "<missing>");
        EXPECT_EQ(contentsOf(leftover.aside), c.asideAfter ? QByteArray(c.asideAfter) : "<missing>");
        // Whatever the outcome, the temporary name must be gone afterwards.
        EXPECT_EQ(sftp->kind(leftover.temporary), FileKind::Missing);
        // Empties the folder so each case starts with nothing on the server.
        for (const QString &name : sftp->list(folder).value_or(QStringList()))
            ASSERT_TRUE(sftp->removeFile(folder + '/' + name));
    }
}

TEST_F(SSHTransferTest, MissingRemoteFolderFailsTheTransfer)
{
    const QString file = localFile("plain.txt", "contents");
    const QString missing = folder + "/missing/plain.txt";

    // The failure must carry both the Transfer kind and the server's message, over SCP and over
    // SFTP alike.
    EXPECT_FALSE(session->uploadFile(file, missing));
    EXPECT_EQ(session->error().kind(), Kind::Transfer);
    EXPECT_FALSE(session->error().lastError().isEmpty());

    EXPECT_FALSE(sftp->writeFile(file, missing));
    EXPECT_EQ(sftp->error().kind(), Kind::Transfer);
    EXPECT_TRUE(sftp->error().lastError().contains("No such file")) << sftp->error().lastError().toStdString();

    // The session stays usable after a refused file.
    EXPECT_TRUE(session->uploadFile(file, folder + "/plain.txt"));
}

TEST_F(SSHTransferTest, ProgressCountsUpToTheSize)
{
    // Five chunks plus 123 bytes, so the last chunk is partial and progress must still end at the
    // exact size.
    const qint64 size = 5 * QVSSHSession::transferChunkSize + 123;
    const QString file = makeLargeFile(local.filePath("large.bin"), size);
    for (const bool bySftp : {false, true}) {
        QList<qint64> reported;
        const auto progress = [&reported](qint64 sent) {
            reported.append(sent);
            return true;
        };
        const QString remote = folder + (bySftp ? "/sftp.bin" : "/scp.bin");
        ASSERT_TRUE(bySftp ? sftp->writeFile(file, remote, progress) : session->uploadFile(file, remote, progress));
        ASSERT_FALSE(reported.isEmpty());
        // Reported totals must never go down, and the last one must equal the file size.
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << bySftp;
        EXPECT_EQ(reported.last(), size) << bySftp;
        EXPECT_EQ(QFileInfo(remote).size(), size) << bySftp;
    }
}

// SFTP keeps in flight all it is handed and answers with what the server has acknowledged. Handed less than a
// window before the file's tail, its pipeline runs dry; handed anything but the bytes from the first one not yet
// acknowledged, the file arrives wrong.
TEST_F(SSHTransferTest, TheWriterIsHandedAFullWindowFromTheFirstUnacknowledgedByte)
{
    const qint64 window = QVSSHSession::transferChunkSize;
    const qint64 size = 5 * window + 12345;
    QByteArray content(size, Qt::Uninitialized);
    // The content repeats every 251 bytes, so bytes handed from a wrong offset differ unless the
    // error is a multiple of 251.
    for (qint64 i = 0; i < size; ++i)
        content[i] = char(i % 251);
    QFile file(localFile("patterned.bin", content));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One SFTP packet's worth, a little, and more than a window.
    for (const qint64 acknowledgedPerCall : {qint64(30000), qint64(4001), window + 7}) {
        ASSERT_TRUE(file.seek(0));
        qint64 acknowledged = 0;
        qint64 shortestHanded = size;
        bool inOrder = true;
        const QVSSHError error = session->sendFile(
            file,
            [&](const char *data, size_t length) -> ssize_t {
                const qint64 handed = qint64(length);
                // Measures how far the data handed exceeds a full window, or the rest of the file
                // near its tail. For example, at acknowledged 0 the writer must hand at least the
                // window; at acknowledged 5 windows plus 10000, it must hand the remaining 2345. A
                // negative minimum means it was once handed too little.
                shortestHanded = std::min(shortestHanded, handed - std::min(window, size - acknowledged));
                // The fake write takes at most acknowledgedPerCall bytes and returns that count,
                // like a partial write.
                const qint64 taken = std::min(handed, acknowledgedPerCall);
                // Each call's data must begin at the first byte not yet taken.
                inOrder = inOrder && std::memcmp(data, content.constData() + acknowledged, size_t(taken)) == 0;
                acknowledged += taken;
                return ssize_t(taken);
            },
            {});
        EXPECT_FALSE(error.isError()) << error.lastError().toStdString();
        EXPECT_EQ(acknowledged, size) << acknowledgedPerCall;
        // Acknowledged must reach the size exactly, which shows the writer kept calling until
        // every byte was taken.
        EXPECT_GE(shortestHanded, 0) << acknowledgedPerCall;
        EXPECT_TRUE(inOrder) << acknowledgedPerCall;
    }
}

TEST_F(SSHTransferTest, SftpFilesAndFolders)
{
    const QString landing = folder + "/landing";
    EXPECT_EQ(sftp->kind(landing), FileKind::Missing);
    EXPECT_FALSE(sftp->isDirectory(landing));
    ASSERT_TRUE(sftp->makeDirectory(landing));
    EXPECT_TRUE(sftp->isDirectory(landing));

    EXPECT_FALSE(sftp->makeDirectory(landing));
    EXPECT_EQ(sftp->error().kind(), Kind::DirectoryCreation);
    EXPECT_EQ(sftp->error().uploadAlert().message, "Unable to create directory on server. Make sure the given user is "
                                                   "allowed to create a directory on your server.");

    ASSERT_TRUE(sftp->writeFile(localFile("index.html", "<html></html>"), landing + "/index.html"));
    ASSERT_TRUE(sftp->writeFile(localFile("shot.png", "png"), landing + "/shot.png"));
    EXPECT_EQ(sftp->kind(landing + "/index.html"), FileKind::File);
    EXPECT_EQ(modeOf(landing + "/index.html"), mode_t(0644));
    QStringList entries = sftp->list(landing).value_or(QStringList());
    entries.sort();
    EXPECT_EQ(entries, (QStringList {"index.html", "shot.png"}));

    EXPECT_FALSE(sftp->removeDirectory(landing));
    EXPECT_EQ(sftp->error().kind(), Kind::FolderDelete);
    EXPECT_TRUE(sftp->removeFile(landing + "/index.html"));
    EXPECT_TRUE(sftp->removeFile(landing + "/shot.png"));
    EXPECT_TRUE(sftp->removeDirectory(landing));
    EXPECT_EQ(sftp->kind(landing), FileKind::Missing);
    EXPECT_FALSE(sftp->list(landing).has_value());
}

TEST_F(SSHTransferTest, AbortStopsALargeUpload)
{
    // 512 MiB, so the upload is still running when the abort arrives.
    const qint64 size = qint64(512) << 20;
    const QString file = makeLargeFile(local.filePath("large.bin"), size);
    struct Case
    {
        const char *name;
        bool byFlag;
    };
    for (const Case &c : {Case {"abort flag set by another thread", true}, Case {"progress answers stop", false}}) {
        std::atomic_bool abort = false;
        session->setAbortFlag(&abort);
        qint64 lastReported = 0;
        QThread *aborter = nullptr;
        const auto progress = [&](qint64 sent) {
            // On the first progress call another thread sets the flag, so the abort comes from
            // outside the uploading thread.
            if (lastReported == 0 && c.byFlag) {
                aborter = QThread::create([&abort] { abort = true; });
                aborter->start();
            }
            lastReported = sent;
            // In the flag case, progress keeps answering true; otherwise it answers false once
            // more than four chunks have been sent.
            return c.byFlag || sent < 4 * QVSSHSession::transferChunkSize;
        };
        EXPECT_FALSE(session->uploadFile(file, folder + "/large.bin", progress)) << c.name;
        EXPECT_EQ(session->error().kind(), Kind::Aborted) << c.name;
        // The last reported total stays below the size, so the upload really stopped early.
        EXPECT_LT(lastReported, size) << c.name;
        if (aborter) {
            aborter->wait();
            delete aborter;
        }
        // An aborted session is done; the next transfer needs a new one.
        session->setAbortFlag(nullptr);
        // The channel is dropped before the session it was opened on is replaced.
        sftp.reset();
        session = std::make_unique<QVSSHSession>(SshPeer::hostText(), SshPeer::user());
        ASSERT_TRUE(session->connect());
        ASSERT_TRUE(session->authenticateByPassword(SshPeer::password()));
    }
}
