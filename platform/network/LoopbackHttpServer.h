#pragma once

#include "platform/base/RateLimitedLog.h"
#include "platform/network/LoopbackConnectionWatch.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

struct LoopbackDaemon;

// An HTTP/1.1 server on the loopback addresses (127.0.0.1, and ::1 where the system has it and no other program
// holds the port there), over libmicrohttpd,
// which serves on threads of its own. A handler sees a request's method, path and headers before any of its body
// is read, and either answers at once (the body is then never read) or takes the body in pieces as they arrive.
// It serves the user's own programs alone: a connection from a socket of another account is closed at once (and
// logged at most once a minute, with a count). Every reply closes its connection; a connection is closed when it
// idles too long or its request head has not arrived within a deadline; a new connection that finds every place
// taken ends the one that has waited longest for its head, or else the body that comes most slowly; connections beyond
// that wait in the system's queue until others have gone. So no client holds the server's memory or
// descriptors for long. A request with more than one Host or Content-Length field, with both a Content-Length and a
// Transfer-Encoding, or with a Host port out of range is answered 400 without reaching the handler.
class LoopbackHttpServer
{
public:
    struct Limits
    {
        std::chrono::seconds idleTimeout;
        unsigned connections;  // served at once, on each address
        std::chrono::seconds headDeadline;  // from the connection's start; also the time a body may take to get going
        std::size_t minimumBodyRate;        // bytes a second, on average
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QMap<QByteArray, QByteArray> query;    // the query's arguments, decoded
    };

    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };

    // Takes the body of one request. receive() gets the pieces in order and returns false to stop: the connection
    // is then closed without a reply. finish() gives the reply once the whole body has arrived, with the trailer
    // fields of a chunked body (names in lower case). A receiver is destroyed after its reply went out, or without
    // finish() when either side cut the request off.
    class BodyReceiver
    {
    public:
        virtual ~BodyReceiver() = default;
        virtual bool receive(const char *data, size_t size) = 0;
        virtual Reply finish(const QMap<QByteArray, QByteArray> &trailers) = 0;
    };

    using Answer = std::variant<Reply, std::unique_ptr<BodyReceiver>>;
    // Runs on the server's threads, for several requests at once.
    using Handler = std::function<Answer(const Request &request)>;

    LoopbackHttpServer(Handler handler, Limits limits);
    // Returns once no handler runs any more.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    // Listens on the port (0: one the system picks) of both addresses; on failure the reason, and nothing listens.
    QString listen(quint16 port);
    quint16 port() const;

private:
    // 0, or the errno value of what failed.
    int listenOn(int family, quint16 port);
    void stop();

    Handler m_handler;
    Limits m_limits;
    LoopbackConnectionWatch m_watch;
    RateLimitedLog m_refusals;  // another account's connections, which it can make as often as it likes
    quint16 m_port = 0;
    std::vector<std::unique_ptr<LoopbackDaemon>> m_daemons;
};
