/*
 * Splits a request head into method, path, query and headers with lower-cased names, and reads
 * Content-Length from the parsed headers.
 */
#include "tests/support/HttpRequestHead.h"

#include <QList>

HttpRequestHead HttpRequestHead::parse(const QByteArray &head)
{
    HttpRequestHead parsed;
    const QList<QByteArray> lines = head.split('\n');
    // Lines end in \r\n; splitting on \n leaves the \r, which trimmed() removes here and on each
    // header.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    parsed.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    parsed.path = question < 0 ? target : target.left(question);
    parsed.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        parsed.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return parsed;
}

qsizetype HttpRequestHead::contentLength() const
{
    // A missing or non-numeric value gives 0, as toLongLong returns on failure.
    return headers.value("content-length").toLongLong();
}
