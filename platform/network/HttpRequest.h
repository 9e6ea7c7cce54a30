#pragma once

#include "platform/network/HttpHeaders.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <functional>

struct sockaddr;

// One request for HttpClient. The body comes from memory, is streamed from bodyFile when that is set, or from
// bodySource, chunked, when its length is not known before its end.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    QString bodyFile;
    // Fills the buffer with the body's next bytes and returns their number: 0 at its end, -1 (the reason in *error)
    // when it cannot be had.
    std::function<qint64(char *buffer, qint64 capacity, QString *error)> bodySource;
    // Header fields sent after a chunked body, asked for once it has ended: what only its end can tell.
    std::function<HttpHeaders()> trailers;
    // Sees each piece of the body in order as it is handed to the connection; returning false stops the request.
    std::function<bool(const char *data, qint64 size)> watchBody;
    // Asked once the connection is made, before a byte of the request goes, with its two ends; false stops the
    // request, with the reason in *error.
    std::function<bool(const sockaddr *local, const sockaddr *peer, QString *error)> checkConnection;
    // Seconds without any progress (connecting, sending or receiving) before the request fails.
    int timeoutSeconds = 60;
    // Seconds the answer may take in all, counted from the end of the body: a trickle never trips the time-out.
    int replyDeadlineSeconds = 120;
    // Bytes of the answer, header fields and body together, kept before the request fails.
    qint64 maximumReplySize = 8 * 1024 * 1024;

    bool hasBodyFile() const { return !bodyFile.isEmpty(); }
    // -1 for a body from bodySource.
    qint64 bodyLength() const { return bodySource ? -1 : hasBodyFile() ? QFileInfo(bodyFile).size() : body.size(); }
};
