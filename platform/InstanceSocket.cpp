#include "platform/InstanceSocket.h"

#include "platform/Log.h"

#include <QDataStream>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int timeoutSeconds = 2;

// The graphical session this process belongs to, as a name part: ":1.0" and ":1" are the same X display.
QString displayName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY").remove(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
    return display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
}

// Only the answer tells that a running instance has the arguments: a hung one takes the connection, no more.
bool sendMessage(int socket, const QStringList &arguments)
{
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t written = send(socket, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        sent += written;
    }
    char answer = 0;
    return recv(socket, &answer, 1, 0) == 1 && answer == InstanceSocket::received;
}

}

QString InstanceSocket::path(const QString &name)
{
    // $XDG_RUNTIME_DIR, or a 0700 folder of this user that Qt makes and checks when it is not set.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QStringLiteral("%1/%2-%3").arg(runtime, name, displayName());
}

bool InstanceSocket::peerIsThisUser(int socket)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

bool InstanceSocket::forward(const QString &path, const QStringList &arguments)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address = {};
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // Bounds the connect (a full queue), the write and the wait for the answer.
    const timeval timeout{timeoutSeconds, 0};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    bool forwarded = false;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        if (peerIsThisUser(socket))
            forwarded = sendMessage(socket, arguments);
        else
            FW_LOG_ERROR(QStringLiteral("Another user holds %1; starting without it").arg(path));
    }
    close(socket);
    return forwarded;
}
