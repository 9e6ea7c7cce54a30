#pragma once

#include <QByteArray>
#include <QHash>

// The head of one HTTP/1.1 request as a fake server reads it off its socket.
struct HttpRequestHead
{
    QByteArray method;
    QByteArray path;   // the target without its query
    QByteArray query;  // as sent, without "?"
    QHash<QByteArray, QByteArray> headers;  // lower-cased names

    // head: what came before the blank line.
    static HttpRequestHead parse(const QByteArray &head);
    // 0 when the request announces none.
    qsizetype contentLength() const;
};
