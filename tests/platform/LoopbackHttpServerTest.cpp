/*
 * Tests LoopbackHttpServer by sending raw HTTP over local TCP. The fixture's server streams POST
 * bodies into a RecordingReceiver that logs each piece into Received, echoes the decoded q
 * argument on /echo, and answers anything else with a fixed body. It listens on a free port before
 * every test. testLimits keep the idle and connection-limit cases short. Received outlives the
 * receiver and is read by the test while the server may still use it, so its list sits behind a
 * mutex and its flags are atomic.
 */
#include "platform/LoopbackHttpServer.h"
#include "tests/support/RawHttp.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A one-second idle time-out and, as the connection-limit test reads it, two connections at most.
constexpr LoopbackHttpServer::Limits testLimits{std::chrono::seconds(1), 2};

struct Received
{
    QMutex mutex;
    QList<size_t> pieces;
    std::atomic<bool> finished = false;
    std::atomic<bool> destroyed = false;
};

// Takes bodies and tells how they came; stops after stopAfter bytes.
class RecordingReceiver : public LoopbackHttpServer::BodyReceiver
{
public:
    RecordingReceiver(Received &received, size_t stopAfter) : m_received(received), m_stopAfter(stopAfter) {}
    ~RecordingReceiver() override { m_received.destroyed = true; }

    bool receive(const char *, size_t size) override
    {
        QMutexLocker lock(&m_received.mutex);
        m_received.pieces << size;
        m_total += size;
        // Returning false asks the server to stop taking the body. Equality still passes, so with
        // stopAfter at 1 MiB a 4 MiB body is stopped at the first piece that takes the total past
        // 1 MiB.
        return m_total <= m_stopAfter;
    }
    LoopbackHttpServer::Reply finish() override
    {
        m_received.finished = true;
        // The reply body is the byte count in decimal, which the test compares with the size it
        // sent.
        return {200, {}, QByteArray::number(qulonglong(m_total))};
    }

private:
    Received &m_received;
    size_t m_stopAfter;
    size_t m_total = 0;
};

class LoopbackHttpServerTest : public testing::Test
{
protected:
    Received m_received;
    // The largest size_t, so by default no body is stopped.
    size_t m_stopAfter = size_t(-1);
    // Declared after m_received and m_stopAfter, which the handler reaches through this. Members
    // are destroyed in reverse order, so the server goes first and its receivers can still set
    // destroyed on a live Received.
    LoopbackHttpServer m_server{[this](const LoopbackHttpServer::Request &request) -> LoopbackHttpServer::Answer {
                                    if (request.method == "POST")
                                        return std::make_unique<RecordingReceiver>(m_received, m_stopAfter);
                                    if (request.path == "/echo")
                                        return LoopbackHttpServer::Reply{200, {}, request.query.value("q")};
                                    return LoopbackHttpServer::Reply{200, {}, "answered"};
                                },
                                testLimits};

    // Port 0 picks a free port; an empty string means listening worked.
    void SetUp() override { ASSERT_EQ(m_server.listen(0), QString()); }

    static QByteArray post(qsizetype size)
    {
        // A complete request whose body is size bytes of 'b', with a matching Content-Length.
        return "POST /body HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n"
            + QByteArray(size, 'b');
    }
};

}

TEST_F(LoopbackHttpServerTest, ABodyArrivesInPiecesAsItComes)
{
    // 8 MiB must arrive in more than one piece, none larger than 1 MiB, so the body is streamed
    // rather than held whole.
    const qsizetype size = 8 << 20;
    const RawHttp::Reply reply = RawHttp::exchange(m_server.port(), post(size), 10000);
    EXPECT_EQ(reply.body(), QByteArray::number(size));
    EXPECT_TRUE(m_received.finished);
    QMutexLocker lock(&m_received.mutex);
    EXPECT_GT(m_received.pieces.size(), 1);
    EXPECT_LE(*std::max_element(m_received.pieces.cbegin(), m_received.pieces.cend()), size_t(1) << 20);
}

// The path comes without its query; the query's arguments come decoded, as a redirect back from a browser has them.
TEST_F(LoopbackHttpServerTest, TheQuerysArgumentsArriveDecoded)
{
    const RawHttp::Reply reply = RawHttp::exchange(
        m_server.port(), "GET /echo?q=a%2Fb%20c%26d&other=1 HTTP/1.1\r\nHost: localhost\r\n\r\n", 10000);
    EXPECT_EQ(reply.body(), "a/b c&d");
}

TEST_F(LoopbackHttpServerTest, AReceiverThatStopsEndsTheRequestWithoutReply)
{
    m_stopAfter = 1 << 20;
    // A 4 MiB body against a 1 MiB limit, so the receiver stops partway through.
    const RawHttp::Reply reply = RawHttp::exchange(m_server.port(), post(4 << 20), 10000);
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_FALSE(reply.data.startsWith("HTTP/1.1 200")) << reply.data.left(200).constData();
    EXPECT_FALSE(m_received.finished);
    // The receiver may be destroyed after the connection closes, so this polls instead of checking
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_received.destroyed.load(); }, 5000));
}

TEST_F(LoopbackHttpServerTest, AnIdleConnectionIsClosed)
{
    QElapsedTimer timer;
    timer.start();
    // The request line never ends, so only the idle time-out can close the connection. With the
    // one-second limit the close arrives long before the client's 10-second wait runs out.
    const RawHttp::Reply reply = RawHttp::exchange(m_server.port(), "GET /half", 10000);
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_LT(timer.elapsed(), 9000);
}

// Idle clients can hold the server's connections only until their time-out; the next client is served then.
TEST_F(LoopbackHttpServerTest, ConnectionsBeyondTheLimitWaitForIdleOnesToBeClosed)
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Fills every connection slot with sockets that never send anything.
    for (unsigned i = 0; i < testLimits.connections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, m_server.port());
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    // This client is served only once the idle sockets have timed out and freed their slots.
    const RawHttp::Reply next = RawHttp::exchange(m_server.port(), "GET /next HTTP/1.1\r\nHost: localhost\r\n\r\n", 10000);
    EXPECT_EQ(next.body(), "answered");
    for (const auto &socket : idle) {
        // A short wait lets a pending close be read before the socket's state is checked.
        socket->waitForReadyRead(100);
        EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState) << "served while the limit was reached";
    }
}

TEST(LoopbackHttpServer, APortThatIsTakenIsReported)
{
    LoopbackHttpServer first([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Reply{}; }, testLimits);
    ASSERT_EQ(first.listen(0), QString());
    LoopbackHttpServer second([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Reply{}; }, testLimits);
    // Asks for the port the first server already holds.
    EXPECT_EQ(second.listen(first.port()), QString("Address already in use"));
}
