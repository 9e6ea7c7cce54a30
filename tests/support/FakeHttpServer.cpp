/*
 * Serves HTTP on loopback from a thread of its own: the constructor starts the thread, moves a
 * context object into it and blocks until accept() has a listening server, so port() is known on
 * return. Each connection collects its head, then its body as far as the body mode allows, records
 * the request and answers it from the handler or the fixed reply, either whole and closed or
 * endlessly. The mutex guards only the reply, the handler and the recorded requests, which the
 * test's thread and the server's thread share.
 */
#include "tests/support/FakeHttpServer.h"

#include "tests/support/HttpRequestHead.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// With NeverRead the socket's buffer is capped at this size, so once it fills Qt stops reading,
// the kernel buffers fill and the sender blocks.
constexpr qint64 stalledReadBuffer = 64 * 1024;
constexpr qint64 countedReadBuffer = 256 * 1024;
constexpr qint64 floodPiece = 256 * 1024;
constexpr int tricklePauseMs = 200;

}

FakeHttpServer::FakeHttpServer(Body body) : m_bodyHandling(body)
{
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(m_context, [this] { accept(); }, Qt::BlockingQueuedConnection);
}

FakeHttpServer::~FakeHttpServer()
{
    // The context, its server and their sockets belong to the server thread, so they are deleted
    // there, before the thread stops.
    QMetaObject::invokeMethod(m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

quint16 FakeHttpServer::port() const
{
    return m_port;
}

QByteArray FakeHttpServer::origin() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
}

void FakeHttpServer::setReply(const Reply &reply)
{
    QMutexLocker locker(&m_mutex);
    m_reply = reply;
}

void FakeHttpServer::setHandler(Handler handler)
{
    QMutexLocker locker(&m_mutex);
    m_handler = std::move(handler);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

void FakeHttpServer::accept()
{
    auto *server = new QTcpServer(m_context);
    server->listen(QHostAddress::LocalHost);
    m_port = server->serverPort();
    QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            auto request = std::make_shared<Request>();
            auto head = std::make_shared<QByteArray>();
            // Per-connection state lives in shared pointers because the readyRead lambda is copied
            // by value and runs again each time data arrives.
            auto headDone = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                if (*headDone && m_bodyHandling == Body::NeverRead)
                    return;
                if (!*headDone) {
                    // The head is collected across reads, but never beyond 64 KiB in total.
                    head->append(socket->read(64 * 1024 - head->size()));
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    *headDone = true;
                    const HttpRequestHead parsed = HttpRequestHead::parse(head->left(end));
                    request->method = parsed.method;
                    request->target = parsed.query.isEmpty() ? parsed.path : parsed.path + '?' + parsed.query;
                    request->headers = parsed.headers;
                    // Bytes after the blank line are the start of the body: for "POST /
                    // HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", rest is "ab" and bodyLength
                    // becomes 2, so the lambda waits for three more bytes.
                    const QByteArray rest = head->mid(end + 4);
                    request->bodyLength += rest.size();
                    if (m_bodyHandling == Body::Keep)
                        request->body += rest;
                    if (m_bodyHandling == Body::NeverRead) {
                        socket->setReadBufferSize(stalledReadBuffer);
                        return;
                    }
                    // The server shares the process whose peak memory a test may measure: on a busy machine its
                    // socket would otherwise take in many megabytes between two reads.
                    if (m_bodyHandling == Body::CountOnly)
                        socket->setReadBufferSize(countedReadBuffer);
                }
                const QByteArray chunk = socket->readAll();
                request->bodyLength += chunk.size();
                if (m_bodyHandling == Body::Keep)
                    request->body += chunk;
                // A missing Content-Length counts as 0, so a request without a body is answered as
                // soon as its head is in.
                if (request->bodyLength < request->headers.value("content-length", "0").toLongLong())
                    return;
                Reply reply;
                {
                    QMutexLocker locker(&m_mutex);
                    m_requests.append(*request);
                    // The handler runs on the server thread with the mutex held, so it must not
                    // call setReply, setHandler or requests().
                    reply = m_handler ? m_handler(*request) : m_reply;
                }
                QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
                for (const auto &[name, value] : reply.headers)
                    head += name + ": " + value + "\r\n";
                if (reply.ending != Reply::Ending::Whole) {
                    answerEndlessly(socket, head, reply);
                    return;
                }
                head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                socket->write(head + "Connection: close\r\n\r\n" + reply.body);
                socket->disconnectFromHost();
            });
        }
    });
}

// Without a length, the body lasts until the connection closes, which only the client does.
void FakeHttpServer::answerEndlessly(QTcpSocket *socket, const QByteArray &head, const Reply &reply)
{
    socket->write(head + "Connection: close\r\n\r\n" + reply.body);
    if (reply.ending == Reply::Ending::NeverFlooding) {
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            // Each bytesWritten adds one piece only when less than one piece is queued, so under
            // 512 KiB waits in the socket and the flood keeps pace with the client's reads.
            if (socket->bytesToWrite() < floodPiece)
                socket->write(QByteArray(floodPiece, ' '));
        });
        return;
    }
    auto *timer = new QTimer(socket);
    // The timer is the socket's child, so it stops when the socket is deleted after a disconnect.
    QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
    timer->start(tricklePauseMs);
}
