/*
 * Helpers that let the tests work on Swift directly, next to the Cloud Files client. Addresses are
 * built from the ports that TestEnvironment reports. Each storage request first fetches a token
 * from Swift's own authentication, not from the shim, and sends it with the call. The container
 * helpers and hasObject all go through request(), so the test code never handles tokens.
 */
#include "tests/connectors/SwiftPeer.h"

#include "platform/network/HttpClient.h"
#include "tests/support/TestEnvironment.h"

#include <QUrl>

// The peer counts as running only when both the shim's port and the TLS certificate authority are
// set.
bool SwiftPeer::isRunning()
{
    return !TestEnvironment::peer("FW_TEST_SWIFT_SHIM_PORT").isEmpty()
           && !TestEnvironment::peer("FW_TEST_TLS_CA").isEmpty();
}

QString SwiftPeer::authURL()
{
    return QStringLiteral("https://127.0.0.1:%1/v1.0").arg(TestEnvironment::peer("FW_TEST_SWIFT_SHIM_PORT"));
}

QString SwiftPeer::unitedKingdomAuthURL()
{
    // The UK region is the same shim under the "/uk" prefix.
    return QStringLiteral("https://127.0.0.1:%1/uk/v1.0").arg(TestEnvironment::peer("FW_TEST_SWIFT_SHIM_PORT"));
}

QString SwiftPeer::storageURL()
{
    return QStringLiteral("https://127.0.0.1:%1/v1/AUTH_test").arg(TestEnvironment::peer("FW_TEST_SWIFT_PORT"));
}

// A new token is fetched for every call. The result is empty if Swift's reply carries no token
// header.
QString SwiftPeer::token()
{
    HttpRequest request;
    request.url =
        QUrl(QStringLiteral("https://127.0.0.1:%1/auth/v1.0").arg(TestEnvironment::peer("FW_TEST_SWIFT_PORT")));
    request.headers.set(QStringLiteral("X-Auth-User"), username);
    request.headers.set(QStringLiteral("X-Auth-Key"), apiKey);
    return HttpClient().send(request).headers.value(QStringLiteral("X-Auth-Token"));
}

HttpResponse SwiftPeer::request(const QByteArray &method, const QString &path,
                                const QList<QPair<QString, QString>> &headers, const QByteArray &body)
{
    HttpRequest request;
    request.method = method;
    // The path is appended as given, so callers must percent-encode object names themselves.
    request.url = QUrl(storageURL() + path);
    request.headers.set(QStringLiteral("X-Auth-Token"), token());
    for (const auto &[name, value] : headers)
        request.headers.set(name, value);
    request.body = body;
    return HttpClient().send(request);
}

void SwiftPeer::resetContainers()
{
    // A PUT on an existing Swift container updates its metadata. ".r:*" lets anyone read the
    // public container, and the "X-Remove-" headers clear the read ACL and the quota.
    request("PUT", QLatin1Char('/') + publicContainer, {{QStringLiteral("X-Container-Read"), QStringLiteral(".r:*")}});
    request("PUT", QLatin1Char('/') + privateContainer,
            {{QStringLiteral("X-Remove-Container-Read"), QStringLiteral("x")}});
    request("POST", QLatin1Char('/') + publicContainer,
            {{QStringLiteral("X-Remove-Container-Meta-Quota-Bytes"), QStringLiteral("x")}});
}

int SwiftPeer::makeFullContainer()
{
    // A quota of 0 bytes means Swift refuses any upload to this container.
    return request("PUT", QLatin1Char('/') + fullContainer,
                   {{QStringLiteral("X-Container-Read"), QStringLiteral(".r:*")},
                    {QStringLiteral("X-Container-Meta-Quota-Bytes"), QStringLiteral("0")}})
        .statusCode;
}

bool SwiftPeer::hasObject(const QString &container, const QString &name)
{
    // Everything except "/" is encoded, so a space, "?" or "#" stays part of the name.
    const QString path = QString::fromLatin1(QUrl::toPercentEncoding(name, "/"));
    return request("HEAD", QStringLiteral("/%1/%2").arg(container, path)).statusCode == 200;
}

QByteArray SwiftPeer::fetchAnonymously(const QString &link)
{
    HttpRequest request;
    request.url = QUrl(link);
    const HttpResponse response = HttpClient().send(request);
    // Any status other than 200 gives a null array.
    return response.statusCode == 200 ? response.body : QByteArray();
}
