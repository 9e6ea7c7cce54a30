/*
 * Runs Google's OAuth authorization-code sign-in with PKCE through a loopback listener. run()
 * checks the client registration, makes a random state and verifier, listens on a port the system
 * picks, opens the browser, then sleeps on m_arrived until the listener's handler or cancel()
 * wakes it. The listener's thread and the calling thread share m_callback, m_cancelled and the
 * authorization address under m_mutex. finish() trades the code for tokens and asks Drive for the
 * account's address, which every successful result carries.
 */
#include "connectors/googledrive/GoogleDriveClient.h"
#include "connectors/googledrive/GoogleDriveSignIn.h"

#include "connectors/googledrive/GoogleDriveSettings.h"
#include "connectors/googledrive/GoogleOAuthTokenEndpoint.h"
#include "platform/security/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/network/HttpClient.h"
#include "platform/network/LoopbackHttpServer.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace {

// RFC 7636: 43 to 128 characters of these.
constexpr QStringView verifierAlphabet = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
// Within RFC 7636's range of 43 to 128 characters.
constexpr int verifierLength = 64;
constexpr int stateLength = 32;
constexpr LoopbackHttpServer::Limits listenerLimits{std::chrono::seconds(30), 4, std::chrono::seconds(10), 0};
// The page the browser is sent to first; it forwards to Google's authorization page.
constexpr char startPath[] = "/sign-in";
constexpr int redirectStatus = 302;

Error signInError(const QString &description, int code = 0)
{
    return Error{GoogleOAuthTokenEndpoint::errorDomain, code, description};
}

LoopbackHttpServer::Reply page(int status, const QString &text)
{
    return {status,
            {{"Content-Type", "text/html; charset=utf-8"}},
            QStringLiteral("<!DOCTYPE html><html><head><title>Ferrywing</title></head><body><p>%1</p></body></html>")
                .arg(text.toHtmlEscaped())
                .toUtf8()};
}

}

GoogleDriveSignIn::GoogleDriveSignIn(OpenBrowser openBrowser) : m_openBrowser(std::move(openBrowser))
{
    // The default opener posts to the main thread and returns at once, so run() goes straight on
    // to wait while the desktop opens the page.
    if (!m_openBrowser)
        m_openBrowser = [](const QUrl &url) { Dispatch::main([url] { QDesktopServices::openUrl(url); }); };
}

QString GoogleDriveSignIn::codeChallenge(const QString &codeVerifier)
{
    // The verifier holds only ASCII, so its Latin-1 bytes are exact; the 32-byte digest gives 43
    // characters once the one padding character is dropped.
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Sha256, codeVerifier.toLatin1())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void GoogleDriveSignIn::cancel()
{
    std::lock_guard lock(m_mutex);
    // Set under the lock and tested in the wait predicate, so a cancel that comes before run()
    // starts waiting still ends it.
    m_cancelled = true;
    m_arrived.notify_all();
}

GoogleDriveSignIn::Result GoogleDriveSignIn::run()
{
    // Checked before any listener opens, so a missing registration fails without starting the
    // browser.
    if (GoogleDriveSettings::clientId().isEmpty())
        return {std::nullopt, signInError(QStringLiteral("This build of Ferrywing has no Google OAuth client: set %1 "
                                                         "and %2 to the program's registration with Google.")
                                              .arg(GoogleDriveSettings::googleOAuthClientId.key,
                                                   GoogleDriveSettings::googleOAuthClientSecret.key))};
    const QString state = Crypto::randomString(stateLength);
    // The state only guards the callback; the verifier stays here and is sent only in the
    // exchange, Google seeing just its hash beforehand.
    const QString codeVerifier = Crypto::randomString(verifierLength, verifierAlphabet);
    QByteArray authorization;  // under m_mutex: it names the listener's port, known once it listens
    // The handler runs on the listener's thread, hence every touch of shared state in it takes
    // m_mutex.
    LoopbackHttpServer listener(
        [this, state, &authorization](const LoopbackHttpServer::Request &request) -> LoopbackHttpServer::Answer {
            // The start page answers with a 302 to Google, marked no-store so the browser keeps no
            // copy of an address that belongs to this sign-in alone.
            if (request.method == "GET" && request.path == startPath) {
                std::lock_guard lock(m_mutex);
                return LoopbackHttpServer::Reply{redirectStatus,
                                                 {{"Location", authorization}, {"Cache-Control", "no-store"}},
                                                 {}};
            }
            // Another page's visit, or a stale one, must not end the sign-in.
            if (request.method != "GET" || request.query.value("state") != state.toLatin1())
                return page(400, QStringLiteral("This is no answer to Ferrywing's sign-in."));
            std::lock_guard lock(m_mutex);
            // Either field may be empty: Google sends a code on consent and an error on refusal,
            // and an empty code is what run() treats as a refusal.
            m_callback = Callback{QString::fromUtf8(request.query.value("code")),
                                  QString::fromUtf8(request.query.value("error"))};
            m_arrived.notify_all();
            return page(200, m_callback->code.isEmpty()
                                 ? QStringLiteral("Ferrywing was not allowed to use Google Drive.")
                                 : QStringLiteral("You can close this window and return to Ferrywing."));
        },
        listenerLimits);
    // Port 0 lets the system pick a free port, read back through port().
    const QString listenError = listener.listen(0);
    if (!listenError.isEmpty())
        return {std::nullopt, signInError(listenError)};
    // The same string, trailing slash included, goes into the authorization address and into the
    // code exchange, and the two must match.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(listener.port());
    {
        std::lock_guard lock(m_mutex);
        authorization = authorizationUrl(redirectUri, state, codeVerifier).toEncoded();
    }
    m_openBrowser(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(listener.port()).arg(QLatin1String(startPath))));
    const std::optional<Callback> callback = waitForCallback();
    if (!callback)
        return {std::nullopt, signInError(QStringLiteral("The sign-in was cancelled."), cancelledCode)};
    if (callback->code.isEmpty())
        return {std::nullopt, signInError(QStringLiteral("Google refused the sign-in: %1").arg(callback->error))};
    return finish(callback->code, codeVerifier, redirectUri);
}

QUrl GoogleDriveSignIn::authorizationUrl(const QString &redirectUri, const QString &state,
                                         const QString &codeVerifier) const
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), GoogleDriveSettings::clientId());
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("scope"), GoogleDriveSettings::driveFileScope);
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code_challenge"), codeChallenge(codeVerifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // A refresh token, so that the sign-in outlives its first hour.
    query.addQueryItem(QStringLiteral("access_type"), QStringLiteral("offline"));
    // Asking for consent each time makes Google return a refresh token on a repeated sign-in too,
    // not only on the first.
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("consent"));
    QUrl url(GoogleDriveSettings::authorizeUrl());
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

std::optional<GoogleDriveSignIn::Callback> GoogleDriveSignIn::waitForCallback()
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait(lock, [this] { return m_cancelled || m_callback; });
    // Tested first, so a callback that arrived together with a cancel is dropped.
    if (m_cancelled)
        return std::nullopt;
    return m_callback;
}

GoogleDriveSignIn::Result GoogleDriveSignIn::finish(const QString &code, const QString &codeVerifier,
                                                    const QString &redirectUri)
{
    HttpClient http;
    GoogleOAuthTokenEndpoint::Result exchanged =
        GoogleOAuthTokenEndpoint(http).exchangeCode(code, codeVerifier, redirectUri);
    if (!exchanged.token)
        return {std::nullopt, exchanged.error};
    Error error;
    // A token without an address is never returned: an empty address from Drive fails the sign-in
    // with the error accountEmail filled in.
    exchanged.token->email = GoogleDriveClient::accountEmail(*exchanged.token, &error);
    if (exchanged.token->email.isEmpty())
        return {std::nullopt, error};
    return {exchanged.token, {}};
}
