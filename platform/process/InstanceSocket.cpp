#include "platform/process/InstanceSocket.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The graphical session this process belongs to, as a name part: ":1.0" and ":1" are the same X display.
QString displayName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY").remove(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
    return display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
}

// Bounds each blocking call that follows by the time left until deadline; false once none is left.
bool limitTo(int socket, SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0)
        return false;
    const timeval timeout{time_t(left.count() / 1000000), suseconds_t(left.count() % 1000000)};
    return setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0
           && setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0;
}

bool sendAll(int socket, const QByteArray &bytes, SteadyClock::time_point deadline)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        if (!limitTo(socket, deadline))
            return false;
        const ssize_t written = send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

// Only the answer tells that a running instance has the arguments: a hung one takes the connection, no more.
InstanceSocket::HandOver sendRequest(int socket, const QStringList &arguments, SteadyClock::time_point deadline)
{
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    char answer = 0;
    if (!sendAll(socket, message, deadline) || !limitTo(socket, deadline) || recv(socket, &answer, 1, 0) != 1
        || answer != InstanceSocket::received)
        return InstanceSocket::HandOver::NoAnswer;
    // The answer came in time; the confirmation goes without waiting, into a socket whose peer just wrote to it.
    return send(socket, &InstanceSocket::confirmed, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1
               ? InstanceSocket::HandOver::Taken
               : InstanceSocket::HandOver::NoAnswer;
}

InstanceSocket::HandOver handOver(int socket, const sockaddr_un &address, const QStringList &arguments,
                                  SteadyClock::time_point deadline)
{
    // A full queue of connections makes the connect wait too.
    if (!limitTo(socket, deadline))
        return InstanceSocket::HandOver::NoAnswer;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return errno == EAGAIN ? InstanceSocket::HandOver::NoAnswer : InstanceSocket::HandOver::NotListening;
    if (!InstanceSocket::peerIsThisUser(socket))
        return InstanceSocket::HandOver::AnotherUser;
    return sendRequest(socket, arguments, deadline);
}

}

QString InstanceSocket::path(const QString &name)
{
    // $XDG_RUNTIME_DIR, or a 0700 folder of this user that Qt makes and checks when it is not set.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QStringLiteral("%1/%2-%3").arg(runtime, name, displayName());
}

QList<InstanceSocket::DisplaySocket> InstanceSocket::pathsOfAllDisplays(const QString &name)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QString prefix = name + QLatin1Char('-');
    QList<DisplaySocket> sockets;
    // Sockets only: the lock files beside them are not listed.
    for (const QString &entry : QDir(runtime).entryList({prefix + QLatin1Char('*')}, QDir::System))
        sockets.append({runtime + QLatin1Char('/') + entry, entry.mid(prefix.size())});
    return sockets;
}

bool InstanceSocket::peerIsThisUser(int socket)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

InstanceSocket::HandOver InstanceSocket::forward(const QString &path, const QStringList &arguments,
                                                 std::chrono::milliseconds patience)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + patience;
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address = {};
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return HandOver::NotListening;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return HandOver::NotListening;
    const HandOver result = handOver(socket, address, arguments, deadline);
    close(socket);
    return result;
}
