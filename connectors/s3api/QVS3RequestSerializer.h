#pragma once

#include "platform/base/Error.h"
#include "platform/network/HttpHeaders.h"
#include "platform/network/HttpRequest.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Builds and signs the requests sent to Amazon S3 or an S3-compatible server: endpoint and bucket addressing,
// the reduced-redundancy storage class, and AWS Signature Version 2 or 4. Not shared between threads.
class QVS3RequestSerializer
{
public:
    static inline const QString defaultRegion = QStringLiteral("s3.amazonaws.com");
    static inline const QString errorDomain = QStringLiteral("net.quorvo.Ferrywing.S3");
    static constexpr int missingKeysCode = -1013;

    QVS3RequestSerializer();

    QString bucket() const;
    void setBucket(const QString &bucket);
    // The endpoint host: an Amazon S3 region's host, or an S3-compatible server's host with an optional ":port".
    QString region() const;
    void setRegion(const QString &region);
    bool useSSL() const;
    void setUseSSL(bool useSSL);
    bool useReducedRedundancy() const;
    void setUseReducedRedundancy(bool useReducedRedundancy);
    // Signature Version 2 always addresses the bucket path-style.
    bool useV2Signature() const;
    void setUseV2Signature(bool useV2Signature);
    // Path-style addressing (bucket as first path segment) instead of the bucket as first label of the host.
    bool useNoSubdomain() const;
    void setUseNoSubdomain(bool useNoSubdomain);
    QString accessKey() const;
    QString secret() const;
    void setAccessKeyID(const QString &accessKey, const QString &secret);

    // A default header field, put on every request built from now on and so covered by its signature.
    // A null value removes the field.
    void setValue(const QString &value, const QString &field);

    QUrl endpointURL() const;

    // A request with the default header fields, signed.
    HttpRequest requestWithMethod(const QByteArray &method, const QString &URLString, Error *error = nullptr) const;
    // A signed copy of the request. Without keys the copy goes unsigned and error (when given) says why.
    HttpRequest requestBySettingAuthorizationHeadersForRequest(const HttpRequest &request, Error *error = nullptr) const;

    // Adds "Content-Type", the payload hash and the length rule, then returns the "Authorization" value.
    QString signS3RequestV4(HttpRequest &request) const;
    // The Version 4 "Authorization" value over every field the request carries; it must already carry
    // "x-amz-date" and "x-amz-content-sha256".
    QString authorizationV4(const HttpRequest &request) const;
    // The Version 2 "Authorization" value; the request must already carry its "Date".
    QString authorizationV2(const HttpRequest &request) const;

    // path is the canonical URI; query and headers are canonicalised here.
    static QString getCanonicalizedRequest(const QString &method, const QString &path, const QString &query,
                                           const HttpHeaders &headers, const QString &contentSha256);
    static QString getCanonicalizedQueryString(const QString &query);
    static QString getCanonicalizedHeaderString(const HttpHeaders &headers);
    static QString getSignedHeadersString(const HttpHeaders &headers);
    static QString getStringToSign(const QString &amzDate, const QString &scope, const QString &canonicalRequest);
    static QByteArray getV4DerivedKey(const QString &secret, const QString &date, const QString &region,
                                      const QString &service);
    // The region name a Version 4 scope needs for an endpoint host; "us-east-1" for hosts it does not know.
    static QString getRegionStringFromRegion(const QString &region);

private:
    void signV2(HttpRequest &request) const;
    void signV4(HttpRequest &request) const;

    QString m_bucket;
    QString m_region = defaultRegion;
    bool m_useSSL = true;
    bool m_useReducedRedundancy = false;
    bool m_useV2Signature = false;
    bool m_useNoSubdomain = false;
    QString m_accessKey;
    QString m_secret;
    HttpHeaders m_defaultHeaders;
};
