#pragma once

#include "platform/base/Error.h"
#include "upload/contract/DownloadStats.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class ConnectionStore;
class QVS3RequestSerializer;
struct HttpRequest;

// The client of Ferrywing Cloud for one "fwcloud" connection: sign-in, the status of an upload, short-lived S3
// upload keys, download statistics, deletes, and the expiry tag of an uploaded object. It works on its own copy of
// the connection record and writes every change back to the connection store at once; the two secret parts of the
// upload keys go to the keychain. Every request blocks the calling thread: never call it on the main thread.
class QVFWCloudManager
{
public:
    // What the service says about an upload it was told of.
    struct Status
    {
        std::optional<Error> error;
        QVariantMap headers;  // extra header fields for the S3 requests
        QString tagXML;  // the object's expiry tag document; may be empty
        bool useSSL = true;
    };
    using Stats = DownloadStats::Reply;

    static inline const QString type = QStringLiteral("fwcloud");
    static inline const QString errorDomain = QStringLiteral("fwcloud");
    static inline const QString statusErrorDomain = QStringLiteral("net.quorvo.Ferrywing");
    static inline const QString cloudErrorDomain = QStringLiteral("Cloud");
    static inline const QString signInFailedText = QStringLiteral("Ferrywing Cloud was unable to sign in.");
    static constexpr int apiTimeoutSeconds = 10;
    static constexpr int tagTimeoutSeconds = 60;

    // No client for a record of another type. What the service tells the client (keys, domain, storage) is saved into
    // the connection's record in store; without a store (statistics only), it stays in this client.
    static std::optional<QVFWCloudManager> initWithConnection(const QVariantMap &connection, ConnectionStore *store);

    const QVariantMap &connection() const { return m_connection; }

    // Keys, secret, token and storage description are all there, and the keys have not expired.
    bool hasValidCredentials() const;
    static void addVendorHeadersToRequest(HttpRequest &request);
    QString authorizationHeader() const;
    // Replaces the stored record under the connection's key by this client's copy (without a store: nothing).
    void saveConnection() const;

    std::optional<Error> performApiLogin();
    Status checkStatus(const QString &filename, bool isScreenshot);
    // Stores fresh keys; a reply without all three keys stores nothing and is no error.
    std::optional<Error> fetchUploadKeys();
    void destroyUploadKeys();
    // Signed by the serializer of the S3 client that stored the object (a copy: the client may change it meanwhile).
    std::optional<Error> setTagsForURL(const QString &objectUrl, const QString &tagXML,
                                       const QVS3RequestSerializer &signer);
    Stats statsFor(const QString &name);
    // Keyed by the files' keys: the account's prefix and the name.
    Stats multipleStatsFor(const QStringList &names);
    // name is relative to the account's prefix.
    std::optional<Error> deleteFile(const QString &name);

    QString email() const;
    QString domain() const;
    QString s3_bucket() const;
    // The bucket's S3 endpoint host: "s3-<location>.<S3 domain>".
    QString s3_location() const;
    QString s3_path() const;
    QString aws_access_key_id() const;
    QString aws_session_token() const;
    QString aws_secret_access_key() const;
    void setAws_session_token(const QString &token);
    void setAws_secret_access_key(const QString &secret);

private:
    struct Reply;

    QVFWCloudManager(QVariantMap connection, ConnectionStore *store);
    Reply send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &json = {}) const;
    void storeStorageDescription(const QJsonObject &reply);
    Stats stats(const QString &pathAndQuery);
    QString fileKey(const QString &name) const;
    QString text(const QString &field) const;
    QString secret(const QString &kind, const QString &fallbackField) const;
    void setSecret(const QString &kind, const QString &value);

    QVariantMap m_connection;
    ConnectionStore *m_store = nullptr;
};
