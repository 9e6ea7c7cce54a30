#include "platform/network/LoopbackSocketOwner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// An address and port as inet_diag names one end of a socket.
struct End
{
    quint32 address[4] = {};
    quint16 port = 0;  // in network order
};

End endOf(const sockaddr *address)
{
    End end;
    if (address->sa_family == AF_INET6) {
        const auto *ipv6 = reinterpret_cast<const sockaddr_in6 *>(address);
        std::memcpy(end.address, &ipv6->sin6_addr, sizeof ipv6->sin6_addr);
        end.port = ipv6->sin6_port;
    } else {
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(address);
        end.address[0] = ipv4->sin_addr.s_addr;
        end.port = ipv4->sin_port;
    }
    return end;
}

// The kernel looks the socket up as a packet from `remote` to `own` would find it: a connection of exactly these
// two ends, or else the listener on `own`.
std::optional<uid_t> askKernel(int family, const End &own, const End &remote)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query = {};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = static_cast<quint8>(family);
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = ~0U;
    query.request.id.idiag_sport = own.port;
    query.request.id.idiag_dport = remote.port;
    std::memcpy(query.request.id.idiag_src, own.address, sizeof own.address);
    std::memcpy(query.request.id.idiag_dst, remote.address, sizeof remote.address);
    query.request.id.idiag_cookie[0] = query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    const int netlink = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0)
        return std::nullopt;
    // The kernel answers at once; the limit only keeps a broken answer from holding the caller.
    const timeval limit{1, 0};
    setsockopt(netlink, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    alignas(nlmsghdr) char answer[1024];
    ssize_t size = -1;
    if (sendto(netlink, &query, sizeof query, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) == sizeof query)
        size = recv(netlink, answer, sizeof answer, 0);
    close(netlink);

    const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
    if (size < 0 || !NLMSG_OK(header, static_cast<unsigned>(size)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY
        || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;  // an error message: ENOENT when there is no such socket
    const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
    // A socket that no process holds any more (it lingers while closing) has no inode and no owner.
    if (socket->idiag_inode == 0)
        return std::nullopt;
    return socket->idiag_uid;
}

}

std::optional<uid_t> LoopbackSocketOwner::ofPeer(const sockaddr *peer, const sockaddr *local)
{
    if (peer->sa_family != local->sa_family || (peer->sa_family != AF_INET && peer->sa_family != AF_INET6))
        return std::nullopt;
    return askKernel(peer->sa_family, endOf(peer), endOf(local));
}

bool LoopbackSocketOwner::isOwnUsersPeer(const sockaddr *peer, const sockaddr *local)
{
    return ofPeer(peer, local) == geteuid();
}

std::optional<uid_t> LoopbackSocketOwner::ofListener(int family, quint16 port)
{
    sockaddr_storage address = {};
    if (family == AF_INET6) {
        auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&address);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_addr = in6addr_loopback;
        ipv6->sin6_port = htons(port);
    } else if (family == AF_INET) {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ipv4->sin_port = htons(port);
    } else {
        return std::nullopt;
    }
    return askKernel(family, endOf(reinterpret_cast<const sockaddr *>(&address)), End{});
}

QString LoopbackSocketOwner::accountName(uid_t owner)
{
    passwd entry = {};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QStringLiteral("user id %1").arg(owner);
    return QStringLiteral("\"%1\" (user id %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(owner);
}
