/*
 * Exchanges sign-in codes for tokens and refreshes access tokens by posting form-encoded grants to
 * the token URL from GoogleDriveSettings, then reads the JSON answer into a token or an error.
 * exchangeCode and refresh each build only their grant's fields and hand them to post. post
 * appends the client id and secret, sends one blocking request, and reads access_token,
 * refresh_token and expires_in. refresh then copies the e-mail address over from the old token,
 * because the answer carries none.
 */
#include "connectors/googledrive/GoogleOAuthTokenEndpoint.h"

#include "connectors/googledrive/GoogleDriveSettings.h"
#include "platform/base/Clock.h"
#include "platform/network/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Each token request gives up after 30 seconds.
constexpr int requestTimeoutSeconds = 30;

// Joins the pairs in list order as percent-encoded name=value, separated by '&'; for example ("a
// b", "c&d") becomes "a%20b=c%26d". An empty list gives an empty body.
QByteArray formBody(const QList<QPair<QString, QString>> &form)
{
    QByteArray body;
    for (const auto &[name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// Google explains a refusal in "error_description", or at least names it in "error".
QString refusal(const QJsonObject &json, const HttpResponse &response)
{
    const QString description = json.value(QStringLiteral("error_description")).toString();
    if (!description.isEmpty())
        return description;
    const QString error = json.value(QStringLiteral("error")).toString();
    // A body that names no error, such as a non-JSON answer or a failed connection, falls back to
    // the transport's own error description.
    return error.isEmpty() ? response.error().description : error;
}

}

GoogleOAuthTokenEndpoint::GoogleOAuthTokenEndpoint(HttpClient &http) : m_http(http)
{
}

GoogleOAuthTokenEndpoint::Result GoogleOAuthTokenEndpoint::exchangeCode(const QString &code,
                                                                        const QString &codeVerifier,
                                                                        const QString &redirectUri)
{
    // An exchange has no earlier refresh token, so post keeps only the one the answer names.
    return post({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                 {QStringLiteral("code"), code},
                 {QStringLiteral("code_verifier"), codeVerifier},
                 {QStringLiteral("redirect_uri"), redirectUri}},
                {});
}

GoogleOAuthTokenEndpoint::Result GoogleOAuthTokenEndpoint::refresh(const GoogleDriveToken &token)
{
    // The current refresh token goes in twice: once as the grant, and once for post to keep when
    // the answer names no new one.
    Result result = post({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                          {QStringLiteral("refresh_token"), token.refreshToken}},
                         token.refreshToken);
    // The e-mail is copied only on success; a failed result keeps no token at all.
    if (result.token)
        result.token->email = token.email;
    return result;
}

GoogleOAuthTokenEndpoint::Result GoogleOAuthTokenEndpoint::post(const QList<QPair<QString, QString>> &form,
                                                                const QString &refreshToken)
{
    // The copy lets the client credentials follow the grant-specific fields without changing the
    // caller's list.
    QList<QPair<QString, QString>> fields = form;
    fields << QPair<QString, QString>(QStringLiteral("client_id"), GoogleDriveSettings::clientId())
           << QPair<QString, QString>(QStringLiteral("client_secret"), GoogleDriveSettings::clientSecret());
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(GoogleDriveSettings::tokenUrl());
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    request.body = formBody(fields);
    request.timeoutSeconds = requestTimeoutSeconds;
    const HttpResponse response = m_http.send(request);
    // A body that is not a JSON object gives an empty object, so every value read below comes back
    // empty.
    const QJsonObject json = QJsonDocument::fromJson(response.body).object();
    const QString accessToken = json.value(QStringLiteral("access_token")).toString();
    // A successful HTTP status without an access token still counts as a refusal, reported with
    // the response's status code.
    if (!response.succeeded() || accessToken.isEmpty())
        return {std::nullopt, Error{errorDomain, response.statusCode, refusal(json, response)}};
    const QString newRefreshToken = json.value(QStringLiteral("refresh_token")).toString();
    GoogleDriveToken token;
    token.accessToken = accessToken;
    token.refreshToken = newRefreshToken.isEmpty() ? refreshToken : newRefreshToken;
    // expires_in is in seconds from now; for example, 3599 gives an expiry 3599 seconds after
    // Clock::now(). A missing value reads as 0, so the token counts as expiring at once.
    token.expiry = Clock::now().addSecs(json.value(QStringLiteral("expires_in")).toInteger());
    return {token, {}};
}
