#include "tests/connectors/fwcloud/TlsRelay.h"

#include <QSslSocket>

namespace {

// Each side's bytes go to the other; either closing closes both.
void pipe(QTcpSocket *from, QTcpSocket *to)
{
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
    QObject::connect(from, &QTcpSocket::disconnected, from, &QObject::deleteLater);
}

}

TlsRelay::TlsRelay(const QString &certificateFile, const QString &keyFile, quint16 targetPort)
    : m_server(targetPort == 0 ? QString() : certificateFile, keyFile, [targetPort](QSslSocket *client) {
          auto *target = new QTcpSocket;
          pipe(client, target);
          pipe(target, client);
          // What the client sent before the target took the connection waits in the socket until then.
          QObject::connect(target, &QTcpSocket::connected, client, [client, target] {
              target->write(client->readAll());
          });
          target->connectToHost(QHostAddress::LocalHost, targetPort);
      })
{
}
