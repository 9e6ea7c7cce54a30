/*
 * Builds and sends RSClient's Cloud Files requests through one HttpClient. authenticate sends the
 * user name and API key to the region's authentication address and keeps the token and the storage
 * and CDN management addresses from the reply headers. send authenticates first when that has not
 * yet succeeded, then builds the request so that it can use those addresses. Listings parse the
 * reply body through the model's arrayFromJSONDictionaries. Uploads, deletes and purges address an
 * object by its escaped container and object name under the storage or CDN management address.
 */
#include "connectors/rackspace/RSClient.h"

#include "connectors/rackspace/RackspaceSettings.h"
#include "core/SecureDefaults.h"
#include "platform/security/Crypto.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <utility>

namespace {

// Both listings ask for a JSON body, which list() parses; the CDN listing also passes
// enabled_only=true.
const QString listingQuery = QStringLiteral("?format=json");
const QString cdnListingQuery = QStringLiteral("?format=json&enabled_only=true");
constexpr int authenticationFailedCode = 1;

// Every character that may not stand in a path segment is escaped, "?" and "#" too, so that a name never turns
// into a query; "/" stays the separator of object names.
QString escaped(const QString &name)
{
    // For example, the object name "a b/c?.png" becomes "a%20b/c%3F.png".
    return QString::fromLatin1(QUrl::toPercentEncoding(name, "/"));
}

QString objectPath(const QString &container, const QString &objectName)
{
    // Gives "/container/object", e.g. "/photos/a%20b.png", which serviceRequest appends as text to
    // the service address.
    return QLatin1Char('/') + escaped(container) + QLatin1Char('/') + escaped(objectName);
}

}

RSClient::RSClient(int provider, QString username, QString apiKey)
    : RSClient(authURLForProvider(provider), std::move(username), std::move(apiKey))
{
}

RSClient::RSClient(QUrl authURL, QString username, QString apiKey)
    : m_authURL(std::move(authURL))
    , m_username(std::move(username))
    , m_apiKey(std::move(apiKey))
{
}

QUrl RSClient::authURLForProvider(int provider)
{
    // Provider 0 reads the US setting and provider 1 the UK one, both through SecureDefaults.
    if (provider == unitedStates)
        return QUrl(SecureDefaults::shared().value(RackspaceSettings::rackspaceAuthUrlUS));
    if (provider == unitedKingdom)
        return QUrl(SecureDefaults::shared().value(RackspaceSettings::rackspaceAuthUrlUK));
    return {};
}

HttpRequest RSClient::authenticationRequest() const
{
    HttpRequest request;
    request.url = m_authURL;
    request.headers.set(QStringLiteral("X-Auth-User"), m_username);
    request.headers.set(QStringLiteral("X-Auth-Key"), m_apiKey);
    return request;
}

HttpRequest RSClient::serviceRequest(const QString &base, const QString &path, const QByteArray &method) const
{
    HttpRequest request;
    request.method = method;
    // The base and path are joined as plain text, so the path must already be escaped and begin
    // with "/" or "?".
    request.url = QUrl(base + path);
    request.headers.set(QStringLiteral("X-Auth-Token"), m_authToken);
    // Every service request carries a JSON content type, including GET and DELETE; uploadObject
    // then sets the header again to the object's own type.
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    return request;
}

HttpRequest RSClient::storageRequest(const QString &path, const QByteArray &method) const
{
    return serviceRequest(m_storageURL, path, method);
}

HttpRequest RSClient::cdnRequest(const QString &path, const QByteArray &method) const
{
    return serviceRequest(m_cdnManagementURL, path, method);
}

std::optional<RSClient::Failure> RSClient::authenticate()
{
    const HttpResponse response = m_http.send(authenticationRequest());
    // The token and both addresses are read from reply headers, not from the body; nothing checks
    // that the headers were present before m_authenticated is set.
    if (response.succeeded()) {
        m_authToken = response.headers.value(QStringLiteral("X-Auth-Token"));
        m_storageURL = response.headers.value(QStringLiteral("X-Storage-Url"));
        m_cdnManagementURL = response.headers.value(QStringLiteral("X-Cdn-Management-Url"));
        m_authenticated = true;
        return std::nullopt;
    }
    // Status and body are always kept. Only status 0 (no reply at all) gets an Error, with this
    // code and a message naming the user and the address. A refusal such as 401 leaves error
    // empty, so description() is empty.
    Failure failure{response.statusCode, response.body, std::nullopt};
    if (response.statusCode == 0) {
        const QString description =
            QStringLiteral("Authentication Failed for %1 at %2").arg(m_username, m_authURL.toString());
        failure.error = Error{errorDomain, authenticationFailedCode, description};
    }
    return failure;
}

template <typename Builder>
std::optional<RSClient::Failure> RSClient::send(const Builder &build, HttpResponse *response,
                                                const HttpClient::UploadProgress &progress)
{
    // A failed authentication leaves m_authenticated false, so the next call through send tries
    // again.
    if (!m_authenticated) {
        if (std::optional<Failure> failure = authenticate())
            return failure;
    }
    *response = m_http.send(build(), progress);
    if (response->succeeded())
        return std::nullopt;
    Failure failure{response->statusCode, response->body, std::nullopt};
    // Only a connection failure (status 0) takes the response's error here. A service refusal
    // keeps error empty, and of the callers here only uploadObject fills it in.
    if (response->statusCode == 0)
        failure.error = response->error();
    return failure;
}

template <typename Model>
RSClient::Listing<Model> RSClient::list(const std::function<HttpRequest()> &build)
{
    Listing<Model> listing;
    HttpResponse response;
    listing.failure = send(build, &response);
    if (listing.failure)
        return listing;
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(response.body, &parseError);
    // A failed parse is recorded under the domain "JSON" with QJsonParseError's code, while
    // failure stays empty. A body that is valid JSON but an object rather than a list passes
    // without a parseError and still yields no models.
    if (parseError.error != QJsonParseError::NoError)
        listing.parseError = Error{QStringLiteral("JSON"), parseError.error, parseError.errorString()};
    listing.models = Model::arrayFromJSONDictionaries(json.array());
    return listing;
}

RSClient::Listing<RSContainer> RSClient::getContainers()
{
    return list<RSContainer>([this] { return storageRequest(listingQuery); });
}

RSClient::Listing<RSCDNContainer> RSClient::getCDNContainers()
{
    return list<RSCDNContainer>([this] { return cdnRequest(cdnListingQuery); });
}

std::optional<RSClient::Failure> RSClient::uploadObject(const QString &container, RSStorageObject &object,
                                                        const QString &path, const HttpClient::UploadProgress &progress)
{
    // The MD5 is computed over the whole file before anything is sent. An unreadable file fails
    // with status 0 and error code 0, without authenticating.
    const std::optional<QByteArray> md5 = Crypto::fileDigest(Crypto::Algorithm::Md5, path);
    if (!md5) {
        return Failure{0, {}, Error{errorDomain, 0, QStringLiteral("The file %1 could not be read.").arg(path)}};
    }
    HttpResponse response;
    std::optional<Failure> failure = send(
        [&] {
            HttpRequest request = storageRequest(objectPath(container, object.name), "PUT");
            request.headers.set(QStringLiteral("Content-Type"), object.content_type);
            // toHex writes the 16-byte digest as 32 lowercase hex characters.
            request.headers.set(QStringLiteral("ETag"), QString::fromLatin1(md5->toHex()));
            request.bodyFile = path;
            return request;
        },
        &response, progress);
    // On success the reply's ETag is stored on the object. On a refusal, whose error is still
    // empty for any status other than 0, the response's own error is filled in.
    if (!failure)
        object.etag = response.headers.value(QStringLiteral("ETag"));
    else if (!failure->error)
        failure->error = response.error();  // an upload names the refusing status, e.g. a mismatched "ETag"
    return failure;
}

std::optional<RSClient::Failure> RSClient::deleteObject(const QString &container, const QString &objectName)
{
    HttpResponse response;
    // The response stays local and is dropped; the caller sees only the Failure.
    return send([&] { return storageRequest(objectPath(container, objectName), "DELETE"); }, &response);
}

std::optional<RSClient::Failure> RSClient::purgeCDNObject(const QString &container, const QString &objectName)
{
    HttpResponse response;
    // A purge is a DELETE of the same object path, sent to the CDN management address instead of
    // storage.
    return send([&] { return cdnRequest(objectPath(container, objectName), "DELETE"); }, &response);
}
