#pragma once

#include "platform/base/Error.h"
#include "platform/network/HttpHeaders.h"

#include <QByteArray>
#include <QString>

// What came back for one request: the answer, or why there was none.
struct HttpResponse
{
    static inline const QString httpErrorDomain = QStringLiteral("net.quorvo.Ferrywing.HTTP");
    static inline const QString transportErrorDomain = QStringLiteral("net.quorvo.Ferrywing.Transport");
    static constexpr int cancelledCode = -999;

    int statusCode = 0;  // 0 when no answer arrived
    QString reasonPhrase;
    HttpHeaders headers;
    QByteArray body;
    // Set when the exchange did not complete: the transport's own message and code.
    QString transportError;
    int transportCode = 0;
    bool aborted = false;

    bool succeeded() const;
    // For a response that did not succeed: cancelled, the transport's error, or the refusing status, e.g.
    // "Request failed: forbidden (403)". Callers look for the status code in the description.
    Error error() const;
};
