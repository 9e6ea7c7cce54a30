/*
 * Builds one form-encoded POST for an access-restricted link and turns the JSON reply into an
 * Outcome. body() lays out the signed, timed fields, and send() posts them to the address held in
 * the secure defaults, blocking until the reply arrives. send() then sorts the reply into Link,
 * Refused or Failed. Every Failed outcome is logged as an error, and a reply that parses as a JSON
 * object is logged in full before its fields are read.
 */
#include "connectors/safelinks/SafeLinkRequest.h"

#include "connectors/ConnectorSettings.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/network/HttpClient.h"
#include "platform/base/Log.h"
#include "upload/links/RequestSignature.h"
#include "upload/naming/StringInflections.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

// Read again on each send. The API path is appended to it as it stands, with no separator added.
QString serviceAddress()
{
    return SecureDefaults::shared().value(ConnectorSettings::safeServiceAddress);
}

// Failed outcomes carry an empty url and tracking url. The same message is both logged and handed
// to the caller.
SafeLinkRequest::Outcome failed(const QString &message)
{
    FW_LOG_ERROR(QStringLiteral("Ferrywing Safe: %1").arg(message));
    return {SafeLinkRequest::Outcome::Kind::Failed, {}, {}, message};
}

}

QByteArray SafeLinkRequest::body(const Fields &fields, const QDateTime &now)
{
    // One timestamp feeds both the signature and the timestamp field, so the two always agree.
    const QString timestamp = RequestSignature::timestamp(now);
    // Whole seconds from now to the expiry, truncated toward zero: an expiry 90.7 s away gives 90.
    // A past expiry gives a negative number, which is sent as it is.
    const qint64 lifetime = (fields.expiry.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 1000;
    const std::pair<const char *, QString> form[] = {
        {"url", fields.directUrl},
        {"name", fields.name},
        {"signature", RequestSignature::signature(timestamp)},
        {"timestamp", timestamp},
        {"password", fields.password},
        {"lifetime", QString::number(lifetime)},
        {"tracking", fields.tracking ? QStringLiteral("1") : QStringLiteral("0")},
    };
    QStringList pairs;
    // Only the values are URL-encoded; the names are fixed ASCII. For example, tracking true
    // yields "tracking=1", and pairs keep the array's order.
    for (const auto &[name, value] : form)
        pairs << QLatin1String(name) + QLatin1Char('=') + StringInflections::urlencode(value);
    return pairs.join(QLatin1Char('&')).toUtf8();
}

SafeLinkRequest::Outcome SafeLinkRequest::send(const Fields &fields)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(serviceAddress() + QStringLiteral("/api/v1/request_url"));
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    // The request is timed at the moment of sending, not when the fields were filled in.
    request.body = body(fields, Clock::now());
    HttpClient client;
    const HttpResponse response = client.send(request);
    if (!response.succeeded())
        return failed(response.error().description);
    QJsonParseError parseError;
    // Invalid JSON and valid non-object JSON, such as an array, both fail here with the parser's
    // text.
    const QJsonDocument reply = QJsonDocument::fromJson(response.body, &parseError);
    if (!reply.isObject())
        return failed(QStringLiteral("The service's reply could not be read: %1").arg(parseError.errorString()));
    FW_LOG_INFO(QStringLiteral("Ferrywing Safe: %1").arg(QString::fromUtf8(response.body)));
    const QJsonObject object = reply.object();
    // "error" is checked before "url", so a reply holding both counts as Refused. Going through
    // toVariant also turns a non-string value such as 403 into "403".
    if (object.contains(QStringLiteral("error")))
        return {Outcome::Kind::Refused, {}, {}, object.value(QStringLiteral("error")).toVariant().toString()};
    const QString url = object.value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        return failed(QStringLiteral("The service's reply holds no link."));
    // A missing "tracking_url" leaves trackingUrl empty.
    return {Outcome::Kind::Link, url, object.value(QStringLiteral("tracking_url")).toString(), {}};
}
