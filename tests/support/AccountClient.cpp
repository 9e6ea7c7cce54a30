#include "tests/support/AccountClient.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit code for a failed connect or send; exchange, like for every nonzero code, returns nothing.
constexpr int couldNotConnect = 3;

// In the forked child: only system calls from here on.
[[noreturn]] void exchangeInChild(uid_t account, int family, quint16 port, const QByteArray &request, int output)
{
    // Groups are changed before the user id, because once the user id is no longer root the
    // process may not change its groups.
    if (setgroups(0, nullptr) != 0 || setresgid(account, account, account) != 0
        || setresuid(account, account, account) != 0)
        _exit(2);
    sockaddr_storage address = {};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(&address);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        ipv6->sin6_addr = in6addr_loopback;
        length = sizeof *ipv6;
    } else {
        auto *ipv4 = reinterpret_cast<sockaddr_in *>(&address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *ipv4;
    }
    const int socket = ::socket(family, SOCK_STREAM, 0);
    if (socket < 0 || connect(socket, reinterpret_cast<sockaddr *>(&address), length) != 0)
        _exit(couldNotConnect);
    if (write(socket, request.constData(), static_cast<size_t>(request.size())) != request.size())
        _exit(couldNotConnect);
    // A single read of at most 64 bytes; the parent keeps only what comes before the first CRLF.
    char reply[64];
    const ssize_t read = ::read(socket, reply, sizeof reply);
    // A server that closes without answering gives a read of 0, which still exits with 0, so
    // exchange returns an empty array rather than nothing.
    if (read > 0 && write(output, reply, static_cast<size_t>(read)) != read)
        _exit(2);
    _exit(0);
}

}

bool AccountClient::canActAsOthers()
{
    return geteuid() == 0;
}

std::optional<QByteArray> AccountClient::exchange(uid_t account, int family, quint16 port, const QByteArray &request)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        exchangeInChild(account, family, port, request, pipe[1]);
    }
    // The parent closes its write end so the loop below sees end-of-file once the child exits.
    close(pipe[1]);
    QByteArray reply;
    char piece[64];
    ssize_t read = 0;
    while (child > 0 && (read = ::read(pipe[0], piece, sizeof piece)) > 0)
        reply.append(piece, read);
    close(pipe[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // For "HTTP/1.1 403 Forbidden\r\n..." this keeps "HTTP/1.1 403 Forbidden".
    return reply.left(reply.indexOf("\r\n"));
}

int AccountClient::socketOf(uid_t account, int family)
{
    // setfsuid changes the file-system user id of this thread only; it is set back to the
    // effective id so later files of the thread are made as before.
    setfsuid(account);
    const int made = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    setfsuid(geteuid());
    return made;
}
