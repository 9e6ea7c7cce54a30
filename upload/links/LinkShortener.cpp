/*
 * Shortens a link with one blocking HTTP request, chosen by three settings and the constructor
 * flags. The product's shortener gets a signed GET, and its plain-text reply must be a link. The
 * custom endpoint gets the link as a query parameter, by GET or POST, and may answer in JSON or in
 * plain text. Every failure returns the long link, with error set only when the request itself
 * failed. getShortenedURL is the entry point, and the other methods are its branches.
 */
#include "upload/links/LinkShortener.h"

#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/network/HttpClient.h"
#include "platform/base/Log.h"
#include "upload/links/RequestSignature.h"
#include "upload/UploadSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString http = QStringLiteral("http://");
const QString https = QStringLiteral("https://");
constexpr int getMethod = 1;

bool isLink(const QString &text)
{
    return text.startsWith(http) || text.startsWith(https);
}

QString productAddress()
{
    return SecureDefaults::shared().value(UploadSettings::shortenerFerwyAddress);
}

// Redirects are not followed, so a shortener cannot send the request to another host; they fail like any answer
// outside 2xx.
std::optional<QString> send(HttpRequest request, int timeoutSeconds, QByteArray *body)
{
    request.timeoutSeconds = timeoutSeconds;
    HttpClient client;
    const HttpResponse response = client.send(request);
    // Only a failed request yields an error string, and the body is written only on success.
    if (!response.succeeded())
        return QStringLiteral("Error: %1").arg(response.error().description);
    *body = response.body;
    return std::nullopt;
}

// A text or number that means yes, as a property list or JSON writer would put it.
bool readsAsYes(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    const QString text = value.toString().trimmed();
    // Only the first character counts, so "yes", "true" or "10" read as yes, while "no", "0", an
    // empty string or a non-string value read as no.
    return !text.isEmpty() && QStringLiteral("YyTt123456789").contains(text.front());
}

QString nonEmptyText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

QString shortLinkFromJson(const QJsonObject &reply, const QString &link)
{
    // Tries the "shorturl" key first, then "data"."url". Values that are not strings count as
    // absent.
    QString result = nonEmptyText(reply.value(QStringLiteral("shorturl")));
    if (result.isEmpty())
        result = nonEmptyText(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("url")));
    if (result.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Unable to extract shortened URL: value for key 'shorturl' or 'url' does not "
                                    "exist or is empty."));
        result = link;
    }
    const QString shortUrl = nonEmptyText(reply.value(QStringLiteral("shortUrl")));
    if (result == link && !shortUrl.isEmpty())
        result = (readsAsYes(reply.value(QStringLiteral("https"))) ? https : http) + shortUrl;
    return result;
}

QString plainTextLink(const QString &reply, const QString &link)
{
    if (isLink(reply))
        return reply;
    FW_LOG_ERROR(QStringLiteral("Response does not start with http:// or https://, so we finally failed"));
    return link;
}

}

LinkShortener::LinkShortener(bool forceShorten, bool base64Shorten, int timeoutSeconds)
    : m_forceShorten(forceShorten), m_base64Shorten(base64Shorten), m_timeoutSeconds(timeoutSeconds)
{ }

LinkShortener::Result LinkShortener::getShortenedURL(const QString &link) const
{
    FW_LOG_INFO(QStringLiteral("shortening URL: %1").arg(link));
    const SecureDefaults &settings = SecureDefaults::shared();
    const bool shortener = settings.value(UploadSettings::shortener);
    const bool custom = settings.value(UploadSettings::shortenerCustom);
    const bool product = settings.value(UploadSettings::shortenerFerwy);
    if (!shortener)
        return !custom && !product && m_forceShorten ? getFerwyShortenedUrl(link) : Result{link, {}};
    // Google closed its shortener in 2019: links once sent there go to the product's shortener.
    return custom ? getCustomShortenedUrl(decodedIfBase64(link)) : getFerwyShortenedUrl(link);
}

QString LinkShortener::escapedAddress(const QString &address)
{
    return QString::fromLatin1(address.toUtf8().toPercentEncoding("!#$&'()*+,/:;=?@[]~"));
}

LinkShortener::Result LinkShortener::getFerwyShortenedUrl(const QString &link) const
{
    const QString timestamp = RequestSignature::timestamp(Clock::now());
    // The link is placed as it is. The whole address is escaped afterwards by escapedAddress,
    // which leaves reserved characters such as "&" and "=" untouched.
    QString address = productAddress()
        + QStringLiteral("/?s=%1&ts=%2&url=%3").arg(RequestSignature::signature(timestamp), timestamp, link);
    if (m_forceShorten && m_base64Shorten)
        address += QStringLiteral("&base64=YES");
    HttpRequest request;
    // fromEncoded takes the already escaped bytes as they are, so nothing is escaped twice.
    request.url = QUrl::fromEncoded(escapedAddress(address).toLatin1());
    QByteArray body;
    if (const std::optional<QString> error = send(request, m_timeoutSeconds, &body))
        return {link, *error};
    const QString reply = QString::fromUtf8(body);
    FW_LOG_INFO(reply);
    return {plainTextLink(reply, link), {}};
}

LinkShortener::Result LinkShortener::getCustomShortenedUrl(const QString &link) const
{
    const SecureDefaults &settings = SecureDefaults::shared();
    QString endpoint = settings.value(UploadSettings::shortenerEndpoint);
    const QString parameter = settings.value(UploadSettings::shortenerParameter);
    if (endpoint.isEmpty() || parameter.isEmpty()) {
        Alert::show({QStringLiteral("Custom URL shortener not configured"),
                     QStringLiteral("You selected to use a custom URL shortener, but did not configure an endpoint "
                                    "and parameter name. Please update the settings to fix this problem.")});
        return {link, {}};
    }
    if (!isLink(endpoint))
        endpoint.prepend(http);
    // A "?" already in the endpoint means the parameter joins the existing query with "&".
    const QString appended = endpoint.contains(QLatin1Char('?')) ? QStringLiteral("&%1=%2") : QStringLiteral("?%1=%2");
    const QString address = endpoint + appended.arg(parameter, link);

    HttpRequest request;
    request.url = QUrl(address);
    // Any method value other than GET sends a POST. Its body is the query part of the address, the
    // text between the first and the second "?", so any parameters already in the endpoint are
    // sent along too.
    if (settings.value(UploadSettings::shortenerMethod) != getMethod) {
        request.method = "POST";
        request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        const QString query = address.section(QLatin1Char('?'), 1, 1);
        request.body = (query.isEmpty() ? QStringLiteral("%1=%2").arg(parameter, link) : query).toUtf8();
    }
    QByteArray body;
    if (const std::optional<QString> error = send(request, m_timeoutSeconds, &body))
        return {link, *error};
    const QString reply = QString::fromUtf8(body);
    FW_LOG_INFO(QStringLiteral("Custom shortener returned: %1").arg(reply));
    const QJsonDocument json = QJsonDocument::fromJson(body);
    // A reply that is not a JSON object, such as a bare link or a JSON array, is treated as plain
    // text.
    if (!json.isObject()) {
        FW_LOG_INFO(QStringLiteral("Unable to parse shortener reponse as json, assuming it's plain text now"));
        return {plainTextLink(reply, link), {}};
    }
    return {shortLinkFromJson(json.object(), link), {}};
}

QString LinkShortener::decodedIfBase64(const QString &link) const
{
    // The link is decoded only when the base64 flag is set. Its characters are read as Latin-1
    // bytes.
    return m_base64Shorten ? QString::fromUtf8(QByteArray::fromBase64(link.toLatin1())) : link;
}
