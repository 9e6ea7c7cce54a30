#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <optional>

// One HTTP exchange with a loopback address made by a child process that runs as another account: what a program
// of that account on the same machine would get. Acting as another account needs root.
class AccountClient
{
public:
    // An account that holds nothing on the machine.
    static constexpr uid_t nobody = 65534;

    static bool canActAsOthers();
    // The start of the reply (its status line), empty when the server closed the connection without one; nothing when
    // the child could not connect. family is AF_INET (127.0.0.1) or AF_INET6 (::1).
    static std::optional<QByteArray> exchange(uid_t account, int family, quint16 port, const QByteArray &request);
    // A TCP socket of this process that the kernel counts as the account's: a socket's owner is the file-system user
    // id of the thread that made it. Needs root for any account but this process's own.
    static int socketOf(uid_t account, int family);
};
