#pragma once

#include "connectors/rackspace/RSCDNContainer.h"
#include "connectors/rackspace/RSContainer.h"
#include "connectors/rackspace/RSStorageObject.h"
#include "platform/base/Error.h"
#include "platform/network/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// A Rackspace Cloud Files account (authentication version 1.0, the storage and the CDN management interfaces) for
// one operation. Every call blocks its worker thread. The first call authenticates; the token and the two service
// addresses of the reply then last for the client's life. Bodies stream from their file.
class RSClient
{
public:
    // Where a request that did not succeed ended: the reply's status and body (status 0: no reply), and an error
    // when the connection failed, or for an upload also when the service refused it.
    struct Failure
    {
        int statusCode = 0;
        QByteArray body;
        std::optional<Error> error;

        QString description() const { return error ? error->description : QString(); }
    };

    // A listing: its models in reply order, or the failure. A body that is no JSON list gives no models and the
    // parse error.
    template <typename Model>
    struct Listing
    {
        std::optional<Failure> failure;
        QList<Model> models;
        std::optional<Error> parseError;
    };

    // The provider numbers of the connection's region.
    static constexpr int unitedStates = 0;
    static constexpr int unitedKingdom = 1;
    static inline const QString errorDomain = QStringLiteral("RSErrorDomain");

    // Any provider other than the two leaves the authentication without an address: it fails.
    RSClient(int provider, QString username, QString apiKey);
    RSClient(QUrl authURL, QString username, QString apiKey);

    static QUrl authURLForProvider(int provider);

    std::optional<Failure> authenticate();
    Listing<RSContainer> getContainers();
    Listing<RSCDNContainer> getCDNContainers();
    // Stores the file as the object, with its content_type and the file's MD5 as "ETag", which the service checks
    // against what it received; sets the object's etag from the reply.
    std::optional<Failure> uploadObject(const QString &container, RSStorageObject &object, const QString &path,
                                        const HttpClient::UploadProgress &progress = {});
    std::optional<Failure> deleteObject(const QString &container, const QString &objectName);
    std::optional<Failure> purgeCDNObject(const QString &container, const QString &objectName);

    bool authenticated() const { return m_authenticated; }
    const QString &storageURL() const { return m_storageURL; }
    const QString &cdnManagementURL() const { return m_cdnManagementURL; }

private:
    HttpRequest storageRequest(const QString &path, const QByteArray &method = "GET") const;
    HttpRequest cdnRequest(const QString &path, const QByteArray &method = "GET") const;
    HttpRequest serviceRequest(const QString &base, const QString &path, const QByteArray &method) const;
    HttpRequest authenticationRequest() const;

    // Authenticates first when needed; the builder runs after that, as the addresses come from the authentication.
    template <typename Builder>
    std::optional<Failure> send(const Builder &build, HttpResponse *response,
                                const HttpClient::UploadProgress &progress = {});
    template <typename Model>
    Listing<Model> list(const std::function<HttpRequest()> &build);

    const QUrl m_authURL;
    const QString m_username;
    const QString m_apiKey;
    HttpClient m_http;
    bool m_authenticated = false;
    QString m_authToken;
    QString m_storageURL;
    QString m_cdnManagementURL;
};
