#include "platform/network/LoopbackPeerOwner.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace {

// One end as the kernel prints it: each 32-bit word of the address as it lies in memory, then the port, in hexadecimal.
QByteArray endText(const sockaddr *address)
{
    QByteArray text;
    quint16 port = 0;
    if (address->sa_family == AF_INET6) {
        const auto *ipv6 = reinterpret_cast<const sockaddr_in6 *>(address);
        for (int word = 0; word < 4; ++word) {
            quint32 value = 0;
            std::memcpy(&value, ipv6->sin6_addr.s6_addr + 4 * word, sizeof value);
            text += QByteArray::number(value, 16).rightJustified(8, '0');
        }
        port = ntohs(ipv6->sin6_port);
    } else {
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(address);
        text = QByteArray::number(ipv4->sin_addr.s_addr, 16).rightJustified(8, '0');
        port = ntohs(ipv4->sin_port);
    }
    return (text + ':' + QByteArray::number(port, 16).rightJustified(4, '0')).toUpper();
}

}

std::optional<uid_t> LoopbackPeerOwner::uid(const sockaddr *peer, const sockaddr *local)
{
    if (peer->sa_family != local->sa_family || (peer->sa_family != AF_INET && peer->sa_family != AF_INET6))
        return std::nullopt;
    QFile table(peer->sa_family == AF_INET6 ? QStringLiteral("/proc/net/tcp6") : QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray peerEnd = endText(peer);
    const QByteArray localEnd = endText(local);
    table.readLine();  // the column names
    // Columns: sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...
    constexpr int localColumn = 1, remoteColumn = 2, uidColumn = 7, inodeColumn = 9;
    while (!table.atEnd()) {
        const QList<QByteArray> columns = table.readLine().simplified().split(' ');
        if (columns.size() <= inodeColumn || columns[localColumn] != peerEnd || columns[remoteColumn] != localEnd)
            continue;
        // A socket that no process holds any more (it lingers while closing) has no inode.
        if (columns[inodeColumn] == "0")
            return std::nullopt;
        bool ok = false;
        const uint owner = columns[uidColumn].toUInt(&ok);
        return ok ? std::optional<uid_t>(owner) : std::nullopt;
    }
    return std::nullopt;
}

bool LoopbackPeerOwner::isOwnUser(const sockaddr *peer, const sockaddr *local)
{
    return uid(peer, local) == geteuid();
}
