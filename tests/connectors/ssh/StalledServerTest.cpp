/*
 * Checks that an SSH session whose server stops answering fails within a bounded time, and that
 * tearing the session down does not wait out the stall a second time. Each parameter case routes
 * the session through a StallingProxy in front of the sshd peer, then connects and checks the host
 * key. It then freezes the proxy at one of three points: before password authentication, at the
 * first progress callback of a large upload, or before an SFTP directory creation. An optional
 * thread raises the session's abort flag after a delay. The time from the stall until the session
 * object is destroyed must stay under the case's limit, and the error kind must match whenever one
 * is expected.
 */
#include "connectors/ssh/QVSFTPChannel.h"
#include "connectors/ssh/QVSSHSession.h"
#include "tests/connectors/ssh/SshPeer.h"
#include "tests/connectors/ssh/StallingProxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using Kind = QVSSHError::Kind;

namespace {

enum class Moment { Authentication, Transfer, Sftp };

struct StallCase
{
    const char *name;
    Moment moment;
    int stallTimeoutMilliseconds;
    // stallNow starts the aborter thread only for zero or more; the value is its sleep before
    // setting the flag.
    int abortAfterMilliseconds;  // negative: no abort
    Kind expected;  // None: any error
    // From the stall until the session is gone. The goodbyes of a session must not wait on a dead connection
    // (each would wait out the stall time-out again).
    int limitMilliseconds;
};

void PrintTo(const StallCase &c, std::ostream *out)
{
    *out << c.name;
}

class StalledServerTest : public testing::TestWithParam<StallCase>
{
protected:
    QTemporaryDir local;

    // Resizing an empty file to 512 << 20 bytes (512 MiB) makes the upload last long enough for
    // the stall to land mid-transfer.
    QString largeFile()
    {
        const QString path = local.filePath("large.bin");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(512) << 20));
        return path;
    }
};


TEST_P(StalledServerTest, EndsTheSessionWithoutWaitingAgain)
{
    SKIP_WITHOUT_SSH_PEER();
    const StallCase &c = GetParam();
    StallingProxy proxy(SshPeer::variable("FW_TEST_SSH_PORT").toUShort());
    auto session = std::make_unique<QVSSHSession>(QStringLiteral("127.0.0.1:%1").arg(proxy.port()), SshPeer::user(),
                                                  c.stallTimeoutMilliseconds);
    // The session gets only the flag's address; the flag outlives both the session and the aborter
    // thread that writes it.
    std::atomic_bool abort = false;
    session->setAbortFlag(&abort);
    ASSERT_TRUE(session->connect()) << session->error().lastError().toStdString();
    ASSERT_TRUE(session->checkHostKey(local.filePath("knownHosts")));

    QElapsedTimer sinceStall;
    std::thread aborter;
    // sinceStall stays invalid until the first call, and the Transfer callback relies on that to
    // stall just once.
    const auto stallNow = [&] {
        proxy.stall();
        sinceStall.start();
        if (c.abortAfterMilliseconds >= 0) {
            aborter = std::thread([&abort, after = c.abortAfterMilliseconds] {
                std::this_thread::sleep_for(std::chrono::milliseconds(after));
                abort = true;
            });
        }
    };
    const QString remoteFile = SshPeer::home() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (c.moment != Moment::Authentication) {
        ASSERT_TRUE(session->authenticateByPassword(SshPeer::password()));
    }
    bool succeeded = false;
    QVSSHError error;
    switch (c.moment) {
    case Moment::Authentication:
        stallNow();
        succeeded = session->authenticateByPassword(SshPeer::password());
        error = session->error();
        break;
    case Moment::Transfer:
        // The callback stalls on its first call, so some bytes are already sent; returning true
        // keeps the upload writing into the frozen connection.
        succeeded = session->uploadFile(largeFile(), remoteFile, [&](qint64) {
            if (!sinceStall.isValid())
                stallNow();
            return true;
        });
        error = session->error();
        break;
    case Moment::Sftp: {
        QVSFTPChannel sftp(*session);
        ASSERT_TRUE(sftp.connect());
        stallNow();
        succeeded = sftp.makeDirectory(remoteFile);
        error = sftp.error();
        break;
    }
    }
    // Destroying the session runs its goodbyes before the time is read, so any wait during
    // teardown counts against limitMilliseconds.
    session.reset();
    const qint64 elapsed = sinceStall.elapsed();
    // Joined only after the time is read, so an aborter that is still sleeping adds nothing to the
    // measurement.
    if (aborter.joinable())
        aborter.join();

    EXPECT_FALSE(succeeded);
    if (c.expected != Kind::None) {
        EXPECT_EQ(error.kind(), c.expected);
    }
    EXPECT_LT(elapsed, c.limitMilliseconds);
    if (c.expected == Kind::Stalled) {
        // The stall is the reason, not the folder or the user's rights.
        const QVSSHError::Alert alert = error.uploadAlert();
        EXPECT_EQ(alert.message, "Unable to upload file to server.");
        // Integer division turns 4000 ms into "4 seconds" in the expected text.
        EXPECT_EQ(alert.informativeText,
                  QStringLiteral("The server did not respond for %1 seconds.").arg(c.stallTimeoutMilliseconds / 1000));
    }
    QFile::remove(remoteFile);
}

// The last case keeps the default stall time-out but raises the abort flag 500 ms after the stall,
// and it must end as Aborted within 15 s.
INSTANTIATE_TEST_SUITE_P(
    Moments, StalledServerTest,
    testing::Values(StallCase{"stalls during authentication", Moment::Authentication, 4000, -1, Kind::None, 6500},
                    StallCase{"stalls mid-transfer", Moment::Transfer, 4000, -1, Kind::Stalled, 6500},
                    StallCase{"stalls during an SFTP step", Moment::Sftp, 4000, -1, Kind::DirectoryCreation, 6500},
                    StallCase{"aborted while stalled mid-transfer", Moment::Transfer,
                              QVSSHSession::defaultStallTimeoutMilliseconds, 500, Kind::Aborted, 15000}));

}  // namespace
