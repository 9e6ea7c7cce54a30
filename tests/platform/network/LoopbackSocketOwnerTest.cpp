/*
 * Checks that LoopbackSocketOwner reports the account owning each end of a loopback TCP
 * connection. Sockets come from AccountClient::socketOf under a chosen account, so the expected
 * owner is known in advance. The test binds a listener to a kernel-chosen port and asks ofListener
 * for its owner. It then connects, accepts, and passes the accepted socket's peer and local
 * addresses to ofPeer and isOwnUsersPeer. The Socket guard closes every descriptor when its scope
 * ends, including when an ASSERT returns early.
 */
#include "platform/network/LoopbackSocketOwner.h"
#include "tests/support/AccountClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <vector>

namespace {

// A socket closed at the end of the scope.
struct Socket
{
    // -1 means no descriptor, so the destructor closes nothing; a failed socket or accept call
    // also yields -1.
    int fd = -1;
    explicit Socket(int descriptor) : fd(descriptor) {}
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
    // Copying is deleted so that two guards never close the same descriptor.
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
};

sockaddr_storage address(const char *text, quint16 port, socklen_t *length)
{
    sockaddr_storage address = {};
    if (inet_pton(AF_INET, text, &reinterpret_cast<sockaddr_in *>(&address)->sin_addr) == 1) {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        *length = sizeof *ipv4;
    } else {
        auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&address);
        inet_pton(AF_INET6, text, &ipv6->sin6_addr);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        *length = sizeof *ipv6;
    }
    return address;
}

// Reads the port the kernel gave the socket, taking the IPv4 or IPv6 port field according to the
// family getsockname reports.
quint16 portOf(int socket)
{
    sockaddr_storage bound = {};
    socklen_t length = sizeof bound;
    getsockname(socket, reinterpret_cast<sockaddr *>(&bound), &length);
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
}

// The effective account always takes part. AccountClient::nobody is added only when
// canActAsOthers() allows it, which gives each case four listener and client pairings instead of
// one.
std::vector<uid_t> accounts()
{
    if (AccountClient::canActAsOthers())
        return {geteuid(), AccountClient::nobody};
    return {geteuid()};
}

}

// The listener and the client each belong to the account that made them, whichever loopback address joins them;
// a client on an IPv6 socket reaching 127.0.0.1 through an IPv4-mapped address counts as the IPv4 connection it is.
TEST(LoopbackSocketOwner, TheOwnerOfTheListenerAndOfThePeerIsTheirAccount)
{
    struct Case
    {
        int listenerFamily;
        const char *listenerAddress;
        int clientFamily;
        const char *connectedAddress;
    };
    const Case cases[] = {
        {AF_INET, "127.0.0.1", AF_INET, "127.0.0.1"},
        {AF_INET6, "::1", AF_INET6, "::1"},
        {AF_INET, "127.0.0.1", AF_INET6, "::ffff:127.0.0.1"},
    };
    for (const Case &c : cases) {
        for (const uid_t listenerAccount : accounts()) {
            for (const uid_t clientAccount : accounts()) {
                SCOPED_TRACE(testing::Message() << c.connectedAddress << " listener " << listenerAccount << " client "
                                                << clientAccount);
                const Socket listener(AccountClient::socketOf(listenerAccount, c.listenerFamily));
                socklen_t length = 0;
                // Port 0 lets the kernel pick a free port, which portOf reads back after the bind.
                sockaddr_storage listening = address(c.listenerAddress, 0, &length);
                const int on = 1;
                // Limits the IPv6 listener to IPv6 connections only.
                if (c.listenerFamily == AF_INET6)
                    setsockopt(listener.fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
                // Only an IPv6 bind may fail here; continue skips the rest of this pairing instead
                // of failing the test.
                if (bind(listener.fd, reinterpret_cast<sockaddr *>(&listening), length) != 0) {
                    ASSERT_EQ(c.listenerFamily, AF_INET6) << "127.0.0.1 cannot be bound";
                    continue;  // a system without IPv6 on its loopback interface
                }
                // Listening before connecting lets the kernel queue the connection in the backlog.
                // That way connect succeeds on this single thread before accept runs.
                ASSERT_EQ(::listen(listener.fd, 4), 0);
                const quint16 port = portOf(listener.fd);
                EXPECT_EQ(LoopbackSocketOwner::ofListener(c.listenerFamily, port), listenerAccount);

                const Socket client(AccountClient::socketOf(clientAccount, c.clientFamily));
                sockaddr_storage target = address(c.connectedAddress, port, &length);
                ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr *>(&target), length), 0);
                sockaddr_storage peer = {}, local = {};
                socklen_t peerLength = sizeof peer, localLength = sizeof local;
                // accept fills peer with the client's address, and getsockname on the accepted
                // socket gives the local end; ofPeer takes both.
                const Socket accepted(accept(listener.fd, reinterpret_cast<sockaddr *>(&peer), &peerLength));
                ASSERT_GE(accepted.fd, 0);
                getsockname(accepted.fd, reinterpret_cast<sockaddr *>(&local), &localLength);
                const auto *peerAddress = reinterpret_cast<const sockaddr *>(&peer);
                const auto *localAddress = reinterpret_cast<const sockaddr *>(&local);
                EXPECT_EQ(LoopbackSocketOwner::ofPeer(peerAddress, localAddress), clientAccount);
                // True exactly when the client socket was made under the test's own effective
                // account.
                EXPECT_EQ(LoopbackSocketOwner::isOwnUsersPeer(peerAddress, localAddress), clientAccount == geteuid());
            }
        }
    }
}

TEST(LoopbackSocketOwner, APortNoOneListensOnHasNoOwner)
{
    const Socket bound(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    sockaddr_storage loopback = address("127.0.0.1", 0, &length);
    ASSERT_EQ(bind(bound.fd, reinterpret_cast<sockaddr *>(&loopback), length), 0);
    // Bound, so no other socket takes the port, but not listening.
    EXPECT_EQ(LoopbackSocketOwner::ofListener(AF_INET, portOf(bound.fd)), std::nullopt);
}
