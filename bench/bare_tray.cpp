// The anchor of startup.sh: the least a Qt tray program does before it answers on loopback. It shows a plainly drawn
// icon (a style's standard icon would load every image plugin and Qt Svg) and answers every request on the port
// given with an empty JSON object, as the endpoint answers GET /status.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setBrush(Qt::black);
    painter.drawEllipse(3, 3, 16, 16);
    painter.end();
    QSystemTrayIcon icon{QIcon(picture)};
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
