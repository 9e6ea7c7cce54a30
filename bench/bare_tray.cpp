// The anchor of startup.sh: the least a Qt tray program does before it answers on loopback. It shows an icon and
// answers every request on the port given with an empty JSON object, as the endpoint answers GET /status.
#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QSystemTrayIcon icon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    icon.show();
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    if (!server.listen(QHostAddress::LocalHost, QString::fromLatin1(argv[1]).toUShort()))
        return 1;
    return application.exec();
}
