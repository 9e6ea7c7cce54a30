#pragma once

#include "platform/network/HttpHeaders.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <functional>

// One request for HttpClient. The body comes from memory, or is streamed from bodyFile when that is set.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    QString bodyFile;
    // Sees each piece of the body in order as it is handed to the connection; returning false stops the request.
    std::function<bool(const char *data, qint64 size)> watchBody;
    // Seconds without any progress (connecting, sending or receiving) before the request fails.
    int timeoutSeconds = 60;
    // Seconds the answer may take in all, counted from the end of the body: a trickle never trips the time-out.
    int replyDeadlineSeconds = 120;
    // Bytes of the answer, header fields and body together, kept before the request fails.
    qint64 maximumReplySize = 8 * 1024 * 1024;

    bool hasBodyFile() const { return !bodyFile.isEmpty(); }
    qint64 bodyLength() const { return hasBodyFile() ? QFileInfo(bodyFile).size() : body.size(); }
};
