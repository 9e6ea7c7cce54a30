/*
 * Imitates usbmuxd on a local socket in a temporary folder: each framed request is read once it is
 * whole, then answered with a device list when it asks for ListDevices and with a plain result
 * otherwise, and each reply carries the request's tag. The device list is rebuilt on every request
 * from the UDIDs last set.
 */
#include "tests/support/FakeUsbmuxd.h"

#include <QLocalSocket>
#include <QtEndian>

namespace {

// Every message: total length, protocol version (1: property lists), message type (8: property list) and tag, each
// a little-endian 32-bit number, then the property list.
constexpr int headerSize = 16;
constexpr quint32 plistVersion = 1;
constexpr quint32 plistMessage = 8;
constexpr int productId = 0x12a8;

QByteArray message(quint32 tag, const QByteArray &plist)
{
    QByteArray header(headerSize, '\0');
    // The length field counts the header too: a 200-byte property list gives 216.
    const quint32 fields[] = {quint32(headerSize + plist.size()), plistVersion, plistMessage, tag};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(fields[i], header.data() + 4 * i);
    return header + plist;
}

QByteArray plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">"
        + body + "</plist>\n";
}

}

FakeUsbmuxd::FakeUsbmuxd()
{
    m_server.listen(m_folder.filePath(QStringLiteral("usbmuxd")));
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QByteArray FakeUsbmuxd::socketAddress() const
{
    return "UNIX:" + m_server.fullServerName().toUtf8();
}

void FakeUsbmuxd::setDevices(const QStringList &udids)
{
    m_udids = udids;
}

void FakeUsbmuxd::read(QLocalSocket *socket)
{
    // Requests may arrive split or several at once: the header is peeked, not read, so a partial
    // message stays in the socket until a later readyRead brings the rest, and the loop handles
    // every complete message.
    while (socket->bytesAvailable() >= headerSize) {
        const QByteArray header = socket->peek(headerSize);
        const quint32 length = qFromLittleEndian<quint32>(header.constData());
        if (socket->bytesAvailable() < length)
            return;
        const QByteArray request = socket->read(length);
        // The tag is the fourth field, at byte 12; echoing it lets the client match the reply to
        // its request.
        const quint32 tag = qFromLittleEndian<quint32>(header.constData() + 12);
        if (request.contains("<string>ListDevices</string>"))
            socket->write(message(tag, deviceList()));
        else
            socket->write(message(tag, plist("<dict><key>MessageType</key><string>Result</string>"
                                             "<key>Number</key><integer>1</integer></dict>")));
    }
}

QByteArray FakeUsbmuxd::deviceList() const
{
    QByteArray devices;
    int id = 0;
    for (const QString &udid : m_udids) {
        // Device ids count from 1 in list order, so the second UDID becomes device 2.
        const QByteArray number = QByteArray::number(++id);
        devices += "<dict><key>DeviceID</key><integer>" + number
            + "</integer><key>MessageType</key><string>Attached</string><key>Properties</key><dict>"
              "<key>ConnectionType</key><string>USB</string><key>DeviceID</key><integer>"
            + number + "</integer><key>LocationID</key><integer>0</integer><key>ProductID</key><integer>"
            + QByteArray::number(productId) + "</integer><key>SerialNumber</key><string>"
            + udid.toHtmlEscaped().toUtf8() + "</string></dict></dict>";
    }
    return plist("<dict><key>DeviceList</key><array>" + devices + "</array></dict>");
}
