#include "platform/network/LoopbackHttpServer.h"
#include "tests/support/AccountClient.h"
#include "tests/support/RawHttp.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

namespace {

constexpr LoopbackHttpServer::Limits testLimits{std::chrono::seconds(1), 2, std::chrono::seconds(1), 4096};

struct Received
{
    QMutex mutex;
    QList<size_t> pieces;
    QMap<QByteArray, QByteArray> trailers;
    std::atomic<bool> finished = false;
    std::atomic<bool> destroyed = false;
    std::atomic<int> receivers = 0;
};

// Takes bodies and tells how they came; stops after stopAfter bytes.
class RecordingReceiver : public LoopbackHttpServer::BodyReceiver
{
public:
    RecordingReceiver(Received &received, size_t stopAfter) : m_received(received), m_stopAfter(stopAfter)
    {
        ++m_received.receivers;
    }
    ~RecordingReceiver() override { m_received.destroyed = true; }

    bool receive(const char *, size_t size) override
    {
        QMutexLocker lock(&m_received.mutex);
        m_received.pieces << size;
        m_total += size;
        return m_total <= m_stopAfter;
    }
    LoopbackHttpServer::Reply finish(const QMap<QByteArray, QByteArray> &trailers) override
    {
        QMutexLocker lock(&m_received.mutex);
        m_received.trailers = trailers;
        m_received.finished = true;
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
    size_t m_stopAfter = size_t(-1);
    LoopbackHttpServer m_server{[this](const LoopbackHttpServer::Request &request) -> LoopbackHttpServer::Answer {
                                    if (request.method == "POST")
                                        return std::make_unique<RecordingReceiver>(m_received, m_stopAfter);
                                    if (request.path == "/echo")
                                        return LoopbackHttpServer::Reply{200, {}, request.query.value("q")};
                                    return LoopbackHttpServer::Reply{200, {}, "answered"};
                                },
                                testLimits};

    void SetUp() override { ASSERT_EQ(m_server.listen(0), QString()); }

    static QByteArray post(qsizetype size)
    {
        return "POST /body HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n"
            + QByteArray(size, 'b');
    }
};


TEST_F(LoopbackHttpServerTest, ABodyArrivesInPiecesAsItComes)
{
    const qsizetype size = 8 << 20;
    const RawHttp::Reply reply = RawHttp::exchange(m_server.port(), post(size), 10000);
    EXPECT_EQ(reply.body(), QByteArray::number(size));
    EXPECT_TRUE(m_received.finished);
    QMutexLocker lock(&m_received.mutex);
    EXPECT_GT(m_received.pieces.size(), 1);
    EXPECT_LE(*std::max_element(m_received.pieces.cbegin(), m_received.pieces.cend()), size_t(1) << 20);
}

// What only the body's end can tell, a signature over it, comes after it.
TEST_F(LoopbackHttpServerTest, AChunkedBodysTrailerArrivesWithItsEnd)
{
    const RawHttp::Reply reply =
        RawHttp::exchange(m_server.port(),
                          "POST /body HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n"
                          "Trailer: X-Signature\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n"
                          "X-Signature: c2lnbmVk\r\n\r\n",
                          10000);
    EXPECT_EQ(reply.body(), "5");
    QMutexLocker lock(&m_received.mutex);
    EXPECT_EQ(m_received.trailers, (QMap<QByteArray, QByteArray>{{"x-signature", "c2lnbmVk"}}));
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
    const RawHttp::Reply reply = RawHttp::exchange(m_server.port(), post(4 << 20), 10000);
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_FALSE(reply.data.startsWith("HTTP/1.1 200")) << reply.data.left(200).constData();
    EXPECT_FALSE(m_received.finished);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_received.destroyed.load(); }, 5000));
}

TEST_F(LoopbackHttpServerTest, AnIdleConnectionIsClosed)
{
    QElapsedTimer timer;
    timer.start();
    const RawHttp::Reply reply = RawHttp::exchange(m_server.port(), "GET /half", 10000);
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_LT(timer.elapsed(), 9000);
}

// The rest of a body, and what the server answers to it once it is whole.
QByteArray finishBody(QTcpSocket &socket, const QByteArray &rest)
{
    socket.write(rest);
    while (socket.waitForReadyRead(10000)) {
    }
    return socket.readAll();
}

// Bodies in progress hold every place, and the spare one the server keeps for a newcomer. No deadline runs out here:
// for the body that takes the spare place and for the newcomers after it, the bodies that come most slowly give way,
// however long their senders would keep them going, and the bodies well on their way arrive whole. A body gives way
// only once it has had a check's interval: a newcomer answered at once may need no room by then, so a second body
// well on its way keeps a place needed until the slow ones are gone.
TEST_F(LoopbackHttpServerTest, ANewcomerFindingEveryPlaceHeldByBodiesEndsTheSlowest)
{
    const LoopbackHttpServer::Limits longDeadlines{std::chrono::seconds(60), 2, std::chrono::seconds(60), 1};
    LoopbackHttpServer server(
        [this](const LoopbackHttpServer::Request &request) -> LoopbackHttpServer::Answer {
            if (request.method == "POST")
                return std::make_unique<RecordingReceiver>(m_received, size_t(-1));
            return LoopbackHttpServer::Reply{200, {}, "answered"};
        },
        longDeadlines);
    ASSERT_EQ(server.listen(0), QString());
    const QByteArray head = "POST /body HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000\r\n\r\n";
    const unsigned slowOnes = longDeadlines.connections;
    std::vector<std::unique_ptr<QTcpSocket>> bodies;
    for (unsigned i = 0; i <= longDeadlines.connections; ++i) {
        bodies.push_back(std::make_unique<QTcpSocket>());
        bodies.back()->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(bodies.back()->waitForConnected(5000));
        // The slow ones send a little, not too little for the rate within its deadline; the last half of its body.
        bodies.back()->write(head + QByteArray(i < slowOnes ? 2 : 50000, 'b'));
        ASSERT_TRUE(bodies.back()->waitForBytesWritten(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.receivers.load() == int(i) + 1; }, 5000));
    }
    const RawHttp::Reply next =
        RawHttp::exchange(server.port(), "GET /next HTTP/1.1\r\nHost: localhost\r\n\r\n", 30000);
    EXPECT_EQ(next.body(), "answered");
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(second.waitForConnected(5000));
    second.write(head + QByteArray(50000, 'b'));
    ASSERT_TRUE(second.waitForBytesWritten(5000));
    for (unsigned i = 0; i < slowOnes; ++i) {
        EXPECT_TRUE(bodies[i]->state() == QAbstractSocket::UnconnectedState || bodies[i]->waitForDisconnected(10000))
            << "slow body " << i << " kept its place";
    }
    EXPECT_TRUE(finishBody(*bodies.back(), QByteArray(50000, 'b')).endsWith("\r\n\r\n100000"))
        << "the body well on its way was ended";
    EXPECT_TRUE(finishBody(second, QByteArray(50000, 'b')).endsWith("\r\n\r\n100000"))
        << "the second body well on its way was ended";
}

// Clients that hold every place without sending their heads give way to a newcomer long before their deadline.
TEST_F(LoopbackHttpServerTest, ANewcomerEndsTheConnectionThatWaitedLongestForItsHead)
{
    const LoopbackHttpServer::Limits longDeadline{std::chrono::seconds(60), 2, std::chrono::seconds(60), 4096};
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request &) -> LoopbackHttpServer::Answer {
            return LoopbackHttpServer::Reply{200, {}, "answered"};
        },
        longDeadline);
    ASSERT_EQ(server.listen(0), QString());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (unsigned i = 0; i <= longDeadline.connections; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    const RawHttp::Reply next =
        RawHttp::exchange(server.port(), "GET /next HTTP/1.1\r\nHost: localhost\r\n\r\n", 30000);
    EXPECT_EQ(next.body(), "answered");
    EXPECT_TRUE(idle.front()->state() == QAbstractSocket::UnconnectedState || idle.front()->waitForDisconnected(10000))
        << "the oldest idle connection was kept";
}

// A request written a byte at a time, as a client that holds the connection with as little as it can.
RawHttp::Reply trickle(quint16 port, const QByteArray &head, std::chrono::milliseconds pause, int bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(head);
    for (int i = 0; i < bytes && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.write("x");
        socket.waitForBytesWritten(100);
        socket.waitForReadyRead(static_cast<int>(pause.count()));
    }
    return {socket.readAll(), socket.state() != QAbstractSocket::ConnectedState};
}

// A byte now and then keeps the idle time-out from ever running out; the head's deadline ends it.
TEST_F(LoopbackHttpServerTest, AClientThatSendsItsHeadByteByByteIsCutOff)
{
    // 30 bytes over 6 seconds, never 1 second apart.
    const RawHttp::Reply reply = trickle(
        m_server.port(), "GET /slow HTTP/1.1\r\nHost: localhost\r\nX-Padding: ", std::chrono::milliseconds(200), 30);
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_FALSE(reply.data.startsWith("HTTP/1.1 200")) << reply.data.constData();
}

// A body that comes more slowly than the rate, as from a busy or briefly stopped sender, still arrives while no other
// connection needs its place; once one does, the slow body gives way to it.
TEST_F(LoopbackHttpServerTest, ASlowBodyIsEndedOnlyWhenAnotherConnectionNeedsItsPlace)
{
    const LoopbackHttpServer::Limits onePlace{std::chrono::seconds(5), 1, std::chrono::seconds(1), 4096};
    LoopbackHttpServer server(
        [this](const LoopbackHttpServer::Request &) -> LoopbackHttpServer::Answer {
            return std::make_unique<RecordingReceiver>(m_received, size_t(-1));
        },
        onePlace);
    ASSERT_EQ(server.listen(0), QString());
    const QByteArray head = "POST /body HTTP/1.1\r\nHost: localhost\r\nContent-Length: 8\r\n\r\n";
    // 8 bytes over 1.6 seconds, past the deadline and far below the rate.
    trickle(server.port(), head, std::chrono::milliseconds(200), 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_received.finished.load(); }, 5000)) << "the slow body did not arrive";

    auto slow = std::async(std::launch::async, [&] {
        return trickle(server.port(), "POST /body HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n\r\n",
                       std::chrono::milliseconds(200), 30);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.receivers.load() == 2; }, 5000));
    // A body well on its way takes the spare place; the next connection needs the slow body's.
    QTcpSocket holder;
    holder.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(holder.waitForConnected(5000));
    holder.write("POST /body HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000\r\n\r\n" + QByteArray(20000, 'b'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.receivers.load() == 3; }, 5000));
    const RawHttp::Reply newcomer = RawHttp::exchange(
        server.port(), "POST /body HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4\r\n\r\nabcd", 30000);
    EXPECT_EQ(newcomer.body(), "4") << "the newcomer was not served";
    const RawHttp::Reply ended = slow.get();
    EXPECT_TRUE(ended.closedByServer);
    EXPECT_FALSE(ended.data.startsWith("HTTP/1.1 200")) << ended.data.constData();
}

// Fields that a request may carry once only, and a body whose end two rules would find in different places.
TEST_F(LoopbackHttpServerTest, AnAmbiguousRequestIsABadRequest)
{
    struct Case
    {
        QByteArray fields;
        QByteArray body;
        int status;
    };
    const Case cases[] = {
        {"Host: localhost\r\n", {}, 200},
        {"Host: localhost:65535\r\n", {}, 200},
        {"Host: [::1]:34344\r\n", {}, 200},
        {"Host: localhost:\r\n", {}, 200},
        {"Host: evil.test\r\nHost: 127.0.0.1\r\n", {}, 400},
        {"Host: 127.0.0.1\r\nhost: 127.0.0.1\r\n", {}, 400},
        {"Host: localhost:99999\r\n", {}, 400},
        {"Host: localhost:4294967296\r\n", {}, 400},
        {"Host: localhost:+80\r\n", {}, 400},
        {"Host: localhost:80:80\r\n", {}, 400},
        {"Host: [::1]evil.test\r\n", {}, 400},
        {"Host: localhost\r\nContent-Length: 3\r\n", "abc", 200},
        {"Host: localhost\r\nTransfer-Encoding: chunked\r\n", "3\r\nabc\r\n0\r\n\r\n", 200},
        {"Host: localhost\r\nContent-Length: 3\r\nContent-Length: 3\r\n", "abc", 400},
        {"Host: localhost\r\nContent-Length: 3\r\ncontent-length: 5\r\n", "abcde", 400},
        {"Host: localhost\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n", "3\r\nabc\r\n0\r\n\r\n", 400},
        {"Host: localhost\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n", "3\r\nabc\r\n0\r\n\r\n", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields.constData());
        const RawHttp::Reply reply =
            RawHttp::exchange(m_server.port(), "POST /body HTTP/1.1\r\n" + c.fields + "\r\n" + c.body, 10000);
        EXPECT_TRUE(reply.data.startsWith("HTTP/1.1 " + QByteArray::number(c.status))) << reply.data.constData();
    }
}

TEST_F(LoopbackHttpServerTest, OnlyTheUsersOwnProgramsAreServed)
{
    if (!AccountClient::canActAsOthers())
        GTEST_SKIP() << "needs root to act as another account";
    const QByteArray request = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    for (const int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "::1");
        if (family == AF_INET6 && !QTcpSocket().bind(QHostAddress::LocalHostIPv6, 0))
            continue;
        EXPECT_EQ(AccountClient::exchange(geteuid(), family, m_server.port(), request), QByteArray("HTTP/1.1 200 OK"));
        EXPECT_EQ(AccountClient::exchange(AccountClient::nobody, family, m_server.port(), request), QByteArray());
    }
}

TEST(LoopbackHttpServer, APortThatIsTakenIsReported)
{
    LoopbackHttpServer first([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Reply{}; }, testLimits);
    ASSERT_EQ(first.listen(0), QString());
    LoopbackHttpServer second([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Reply{}; }, testLimits);
    EXPECT_EQ(second.listen(first.port()), QString("Address already in use"));
}

}  // namespace
