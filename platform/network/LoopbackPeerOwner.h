#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <optional>

// Which account holds the other end of a TCP connection on this machine. The kernel lists every TCP socket of the
// network namespace with its owner in /proc/net/tcp and /proc/net/tcp6; the other end of an accepted connection is
// the socket whose own address is the connection's peer address and whose remote address is the local one.
class LoopbackPeerOwner
{
public:
    // The owner's user id; nothing when no such socket is listed (it is gone, or the lists cannot be read).
    static std::optional<uid_t> uid(const sockaddr *peer, const sockaddr *local);
    // True only when the peer's socket is this process's user's.
    static bool isOwnUser(const sockaddr *peer, const sockaddr *local);
};
