/*
 * Builds the loopback endpoint's replies. Each reply gets a status plus a "Server" header and an
 * HTTP "Date" header stamped from Clock::now. JSON replies also add a Content-Type and a compact
 * body.
 */
#include "core/endpoint/EndpointReply.h"

#include "core/endpoint/EndpointStrings.h"
#include "platform/base/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

constexpr int notFoundStatus = 404;

QByteArray httpDate(const QDateTime &time)
{
    // The C locale keeps weekday and month names in English whatever the user's locale, and the
    // time is converted to UTC to match the "GMT" suffix.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

LoopbackHttpServer::Reply reply(int status)
{
    LoopbackHttpServer::Reply reply;
    reply.status = status;
    reply.headers = {{"Server", EndpointStrings::serverName.toLatin1()}, {"Date", httpDate(Clock::now())}};
    return reply;
}

}

LoopbackHttpServer::Reply EndpointReply::json(const QJsonValue &value)
{
    LoopbackHttpServer::Reply json = reply(200);
    json.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // A value that is neither an array nor an object becomes "{}", since toObject gives an empty
    // object.
    json.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return json;
}

LoopbackHttpServer::Reply EndpointReply::success(bool success)
{
    return json(QJsonObject{{EndpointStrings::success, success}});
}

LoopbackHttpServer::Reply EndpointReply::notFound()
{
    // The reply has no body and no Content-Type.
    return reply(notFoundStatus);
}
