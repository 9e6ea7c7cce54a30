#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/socket.h>
#include <sys/types.h>

#include <optional>

// Which account holds a TCP socket on this machine, asked of the kernel's socket diagnostics (NETLINK_SOCK_DIAG)
// for that one socket, so the answer costs the same however many connections other accounts hold.
class LoopbackSocketOwner
{
public:
    // The owner of the other end of a connection: the socket whose own address is peer and whose other end is
    // local. Nothing when there is no such socket (it is gone, or no process holds it any more) or the kernel cannot
    // be asked.
    static std::optional<uid_t> ofPeer(const sockaddr *peer, const sockaddr *local);
    // True only when the peer's socket is this process's user's.
    static bool isOwnUsersPeer(const sockaddr *peer, const sockaddr *local);
    // The owner of the socket that takes connections to the port on the loopback address of the family (AF_INET:
    // 127.0.0.1, AF_INET6: ::1), including one listening on every address; nothing when none listens there.
    static std::optional<uid_t> ofListener(int family, quint16 port);
    // The account's login name and user id, for messages that name who holds a socket.
    static QString accountName(uid_t owner);
};
