#pragma once

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QThread>

#include <functional>

class QObject;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1, running in its own thread so that blocking clients can talk to it.
// It records every request and answers each with the current reply.
class FakeHttpServer
{
public:
    enum class Body { Keep, CountOnly, NeverRead };  // NeverRead leaves the body in the socket, stalling the sender

    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers;  // lower-cased names
        QByteArray body;
        qint64 bodyLength = 0;
    };

    struct Reply
    {
        // A reply that never ends goes on after its body with blanks: as fast as the client takes them, or one
        // every 200 ms.
        enum class Ending { Whole, NeverFlooding, NeverTrickling };

        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers = {};
        Ending ending = Ending::Whole;
    };
    // Answers each request by what it holds; replaces the fixed reply.
    using Handler = std::function<Reply(const Request &)>;

    explicit FakeHttpServer(Body body = Body::Keep);
    ~FakeHttpServer();

    quint16 port() const;
    QByteArray origin() const;  // "127.0.0.1:<port>"
    void setReply(const Reply &reply);
    void setHandler(Handler handler);
    QList<Request> requests() const;

private:
    void accept();
    static void answerEndlessly(QTcpSocket *socket, const QByteArray &head, const Reply &reply);

    const Body m_bodyHandling;
    QThread m_thread;
    QObject *m_context = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    Reply m_reply;
    Handler m_handler;
    QList<Request> m_requests;
};
