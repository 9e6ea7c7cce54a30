#pragma once

#include <QByteArray>

// One HTTP exchange over a plain socket, for what a client library hides: a request sent only in part, a
// connection left open, whether the server closed it. Blocking, so it also serves on threads without an event loop.
class RawHttp
{
public:
    struct Reply
    {
        QByteArray data;  // all that arrived, status line and headers included
        bool closedByServer = false;

        QByteArray body() const;
    };

    // Connects to 127.0.0.1:port, sends request and reads until the server closes or timeoutMs have passed.
    static Reply exchange(quint16 port, const QByteArray &request, int timeoutMs);
};
