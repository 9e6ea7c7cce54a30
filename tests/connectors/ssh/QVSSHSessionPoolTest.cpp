/*
 * Tests a pool that keeps authorized SSH sessions under a string key between uploads and hands
 * each one out at most once. It also tests the leftovers of failed sends, which the pool keeps per
 * user@host. Each session test builds a connected, host-key-checked, password-authorized session
 * with authorized(), passes it to giveBack, and then inspects waitingCount or take. The pool is
 * expected to refuse a session that is not connected, drop one whose server has gone, close idle
 * ones on a timer, and close everything on closeAll, after which it keeps nothing more. Tests that
 * need a live server are skipped when there is none.
 */
#include "connectors/ssh/QVSFTPChannel.h"
#include "connectors/ssh/QVSSHSessionPool.h"
#include "tests/connectors/ssh/SshPeer.h"
#include "tests/connectors/ssh/StallingProxy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Sessions kept between uploads: taken again only with their own key and while the server holds them, closed after
// the idle time and at the quit.
class QVSSHSessionPoolTest : public testing::Test
{
protected:
    // Scratch folder for each test. Its knownHosts file starts absent, so the first checkHostKey
    // records the server's key instead of refusing it.
    QTemporaryDir local;

    // Runs the steps that make a session worth keeping: connect, check the host key, authenticate.
    // EXPECT is used instead of ASSERT because gtest's ASSERT cannot return from a function that
    // returns a value, so a failed step still hands back the session.
    std::unique_ptr<QVSSHSession> authorized(const QString &hostText = SshPeer::hostText())
    {
        auto session = std::make_unique<QVSSHSession>(hostText, SshPeer::user());
        EXPECT_TRUE(session->connect()) << session->error().lastError().toStdString();
        EXPECT_TRUE(session->checkHostKey(local.filePath("knownHosts")));
        EXPECT_TRUE(session->authenticateByPassword(SshPeer::password()));
        return session;
    }

    // The idle checks reach the pool through the main thread's timers.
    static bool emptiesWithin(const QVSSHSessionPool &pool, int milliseconds)
    {
        // Polls instead of sleeping once. processEvents lets the pool's timers fire on this
        // thread, and the 10 ms sleep keeps the loop from spinning. The result says whether the
        // pool emptied before the deadline, so a slow expiry fails the test instead of hanging it.
        const QDeadlineTimer deadline(milliseconds);
        while (pool.waitingCount() > 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return pool.waitingCount() == 0;
    }
};

TEST_F(QVSSHSessionPoolTest, HandsAWaitingSessionToOneTakerOfItsKey)
{
    SKIP_WITHOUT_SSH_PEER();
    QVSSHSessionPool pool;
    std::unique_ptr<QVSSHSession> session = authorized();
    const QVSSHSession *kept = session.get();
    pool.giveBack("first", std::move(session));

    // A waiting session is found only under the key it was given back with.
    EXPECT_EQ(pool.take("second"), nullptr);
    const std::unique_ptr<QVSSHSession> taken = pool.take("first");
    // The very same object comes back, not a new connection.
    EXPECT_EQ(taken.get(), kept);
    // Taking it removed it, so a second take of the same key finds nothing.
    EXPECT_EQ(pool.take("first"), nullptr);
    // Opening an SFTP channel shows the session is still usable after waiting in the pool.
    QVSFTPChannel sftp(*taken);
    EXPECT_TRUE(sftp.connect()) << sftp.error().lastError().toStdString();
}

TEST_F(QVSSHSessionPoolTest, KeepsNoSessionThatIsNotConnected)
{
    SKIP_WITHOUT_SSH_PEER();
    QVSSHSessionPool pool;
    std::unique_ptr<QVSSHSession> session = authorized();
    // Disconnecting before giveBack leaves nothing for the pool to keep.
    session->disconnect();
    pool.giveBack("key", std::move(session));
    EXPECT_EQ(pool.waitingCount(), 0);
}

TEST_F(QVSSHSessionPoolTest, DropsASessionTheServerClosedWhileItWaited)
{
    SKIP_WITHOUT_SSH_PEER();
    // The session goes through a proxy in front of the test server's port, so destroying the proxy
    // cuts the connection from the far side while the session waits.
    auto server = std::make_unique<StallingProxy>(SshPeer::variable("FW_TEST_SSH_PORT").toUShort());
    QVSSHSessionPool pool;
    pool.giveBack("key", authorized(QStringLiteral("127.0.0.1:%1").arg(server->port())));
    ASSERT_EQ(pool.waitingCount(), 1);
    server.reset();

    // take must notice the dead connection and return nothing, and discarding the session also
    // empties the pool.
    EXPECT_EQ(pool.take("key"), nullptr);
    EXPECT_EQ(pool.waitingCount(), 0);
}

TEST_F(QVSSHSessionPoolTest, ClosesASessionOnceItsIdleTimeIsOver)
{
    SKIP_WITHOUT_SSH_PEER();
    // The idle time of 200 is far below the 20000 ms that emptiesWithin waits, so expiry must come
    // from the pool's timer.
    QVSSHSessionPool pool(200);
    pool.giveBack("key", authorized());
    ASSERT_EQ(pool.waitingCount(), 1);
    EXPECT_TRUE(emptiesWithin(pool, 20000));
}

TEST_F(QVSSHSessionPoolTest, ClosesEverySessionAtTheQuitAndEachGivenBackAfterIt)
{
    SKIP_WITHOUT_SSH_PEER();
    QVSSHSessionPool pool;
    pool.giveBack("key", authorized());
    pool.closeAll();
    EXPECT_EQ(pool.waitingCount(), 0);

    // Once closed, the pool stays closed: a session given back after closeAll is not kept.
    pool.giveBack("key", authorized());
    EXPECT_EQ(pool.waitingCount(), 0);
}

// What a send left on a server it could not reach waits for the next session to that server only, and is handed out
// once: the quit, which closes the sessions, does not drop it earlier.
TEST_F(QVSSHSessionPoolTest, HandsALeftoverOnceToTheNextSessionOfItsServer)
{
    // Needs no server, because leftovers are plain data kept under a user@host key.
    QVSSHSessionPool pool;
    // The fourth value is the size of the temporary file when it was whole, and -1 when it was
    // not.
    const QVSSHFileSender::Leftover first{"/up/.ferrywing-a.part", "/up/.ferrywing-b.part", "/up/first.txt", 5};
    const QVSSHFileSender::Leftover second{"/up/.ferrywing-c.part", {}, "/up/second.txt", -1};
    pool.keepLeftover("user@host", first);
    pool.keepLeftover("user@other", second);
    // closeAll runs before any take to show that it leaves leftovers in place.
    pool.closeAll();

    // The key must match exactly: the same host under another user gets nothing.
    EXPECT_TRUE(pool.takeLeftovers("other@host").empty());
    const std::vector<QVSSHFileSender::Leftover> taken = pool.takeLeftovers("user@host");
    ASSERT_EQ(taken.size(), 1U);
    EXPECT_EQ(taken.front().aside, first.aside);
    EXPECT_EQ(taken.front().remoteFile, first.remoteFile);
    EXPECT_TRUE(pool.takeLeftovers("user@host").empty());
    // Each server's leftovers are kept apart, so the other key still holds its single entry.
    EXPECT_EQ(pool.takeLeftovers("user@other").size(), 1U);
}

}
