#include "platform/network/LoopbackConnectionWatch.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connection as the watch sees it: the test plays the server on one end and the client on the other.
struct WatchedConnection
{
    int server = -1;
    int client = -1;

    WatchedConnection()
    {
        int ends[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        server = ends[0];
        client = ends[1];
    }
    ~WatchedConnection()
    {
        close(server);
        close(client);
    }
    WatchedConnection(const WatchedConnection &) = delete;
    WatchedConnection &operator=(const WatchedConnection &) = delete;

    // The watch ends a connection by shutting the server's end down, which the client reads as the end.
    bool endedWithin(int timeoutMs) const
    {
        pollfd watched{client, POLLIN, 0};
        char byte = 0;
        return poll(&watched, 1, timeoutMs) == 1 && recv(client, &byte, 1, MSG_DONTWAIT) == 0;
    }
};

struct HeadCase
{
    const char *name;
    // Done to the head's connection once it is open.
    void (*meanwhile)(LoopbackConnectionWatch &, WatchedConnection &);
    bool headEnded;  // or else the body
};

void PrintTo(const HeadCase &headCase, std::ostream *out)
{
    *out << headCase.name;
}

void sendNothing(LoopbackConnectionWatch &, WatchedConnection &) {}

void sendPartOfAHead(LoopbackConnectionWatch &, WatchedConnection &connection)
{
    ASSERT_EQ(send(connection.client, "GET / HTTP/1.1\r\n", 16, 0), 16);
}

void answerTheHead(LoopbackConnectionWatch &watch, WatchedConnection &connection)
{
    watch.headArrived(connection.server);
}

// Every place taken by a connection whose head has not been handled and a body that has not begun; the head gives
// way only when its client is the one behind: a server on a busy machine may read a head long after it came.
class LoopbackConnectionWatchTest : public testing::TestWithParam<HeadCase>
{};

TEST_P(LoopbackConnectionWatchTest, AHeadGivesWayOnlyWhenItsClientIsBehind)
{
    const std::size_t places = 1;
    LoopbackConnectionWatch watch(std::chrono::seconds(60), 1, places);
    WatchedConnection head;
    WatchedConnection body;
    watch.opened(head.server);
    GetParam().meanwhile(watch, head);
    watch.opened(body.server);
    watch.bodyExpected(body.server);

    const WatchedConnection &ended = GetParam().headEnded ? head : body;
    const WatchedConnection &kept = GetParam().headEnded ? body : head;
    EXPECT_TRUE(ended.endedWithin(10000)) << "nothing gave way";
    // One connection ended frees a place: no other is ended after it.
    EXPECT_FALSE(kept.endedWithin(0)) << "the wrong connection gave way";
    watch.closed(head.server);
    watch.closed(body.server);
}

INSTANTIATE_TEST_SUITE_P(Heads, LoopbackConnectionWatchTest,
                         testing::Values(HeadCase{"Silent", sendNothing, true},
                                         HeadCase{"SentNotYetRead", sendPartOfAHead, false},
                                         HeadCase{"BeingAnswered", answerTheHead, false}),
                         [](const testing::TestParamInfo<HeadCase> &info) { return std::string(info.param.name); });

}
