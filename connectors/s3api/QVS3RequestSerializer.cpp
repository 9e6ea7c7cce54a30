/*
 * Builds S3 endpoint URLs and request headers and signs requests with AWS Signature Version 2
 * (HMAC-SHA1 over the method, selected headers and resource) or Version 4 (a canonical request
 * hashed into a string to sign, then HMAC-SHA256 with a key derived from the secret, date, region
 * and service). requestWithMethod copies the default headers and calls
 * requestBySettingAuthorizationHeadersForRequest. That adds the storage class and hands off to
 * signV2 or signV4, which set Host and the date header before computing Authorization, because the
 * signature covers them. The addressing settings decide both endpointURL and the V4 Host header.
 * The static helpers each produce one piece of the V4 canonical form.
 */
#include "connectors/s3api/QVS3RequestSerializer.h"

#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "platform/base/Log.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString authorizationField = QStringLiteral("Authorization");
const QString amzDateField = QStringLiteral("x-amz-date");
const QString contentSha256Field = QStringLiteral("x-amz-content-sha256");

// The endpoint hosts the connection editor offers, in the order the region lookup compares them.
const std::array<std::pair<QString, QString>, 14> regionHosts{{
    {QStringLiteral("s3.amazonaws.com"), QStringLiteral("us-east-1")},
    {QStringLiteral("s3-us-west-2.amazonaws.com"), QStringLiteral("us-west-2")},
    {QStringLiteral("s3-us-west-1.amazonaws.com"), QStringLiteral("us-west-1")},
    {QStringLiteral("s3-eu-west-1.amazonaws.com"), QStringLiteral("eu-west-1")},
    {QStringLiteral("s3-eu-central-1.amazonaws.com"), QStringLiteral("eu-central-1")},
    {QStringLiteral("s3-ap-southeast-1.amazonaws.com"), QStringLiteral("ap-southeast-1")},
    {QStringLiteral("s3-ap-southeast-2.amazonaws.com"), QStringLiteral("ap-southeast-2")},
    {QStringLiteral("s3-ap-northeast-1.amazonaws.com"), QStringLiteral("ap-northeast-1")},
    {QStringLiteral("s3-sa-east-1.amazonaws.com"), QStringLiteral("sa-east-1")},
    {QStringLiteral("s3.cn-north-1.amazonaws.com.cn"), QStringLiteral("cn-north-1")},
    {QStringLiteral("s3-ca-central-1.amazonaws.com"), QStringLiteral("ca-central-1")},
    {QStringLiteral("s3-ap-south-1.amazonaws.com"), QStringLiteral("ap-south-1")},
    {QStringLiteral("s3-eu-west-2.amazonaws.com"), QStringLiteral("eu-west-2")},
    {QStringLiteral("s3-us-east-2.amazonaws.com"), QStringLiteral("us-east-2")},
}};

// toHex gives lower-case digits, the form both signature hashes are written in.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString sha256Hex(const QByteArray &data)
{
    return hex(Crypto::digest(Crypto::Algorithm::Sha256, data));
}

// Hashes the in-memory body, or streams the body file through SHA-256 when there is one.
QString payloadSha256(const HttpRequest &request)
{
    if (!request.hasBodyFile())
        return sha256Hex(request.body);
    if (const auto digest = Crypto::fileDigest(Crypto::Algorithm::Sha256, request.bodyFile))
        return hex(*digest);
    // The transfer reports the unreadable file; the signature no longer matters then.
    FW_LOG_ERROR(QStringLiteral("Unable to read %1 to sign it").arg(request.bodyFile));
    // The hash of empty data.
    return sha256Hex({});
}

// The path decoded, then every byte but the unreserved characters and "/" percent-encoded.
QString canonicalURI(const QUrl &url)
{
    // "/photos/a%20b.png" decodes to "/photos/a b.png" and is re-encoded to "/photos/a%20b.png".
    const QString path = url.path(QUrl::FullyDecoded);
    // An empty path is signed as "/".
    if (path.isEmpty())
        return QStringLiteral("/");
    // A path that still holds escapes after decoding is decoded once more.
    const QByteArray decoded = QByteArray::fromPercentEncoding(path.toUtf8());
    return QString::fromLatin1(decoded.toPercentEncoding("/"));
}

// Both the canonical header string and the signed-header list use this order, so they always
// agree. The stable sort keeps fields whose names differ only in case in their original order.
QList<HttpHeaders::Field> sortedCaseInsensitively(const HttpHeaders &headers)
{
    QList<HttpHeaders::Field> fields = headers.fields();
    std::stable_sort(fields.begin(), fields.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    return fields;
}

// The C locale keeps day and month names in English whatever the user's locale is, and the time is
// taken in UTC.
QString nowFormatted(const QString &format)
{
    return QLocale::c().toString(Clock::now().toUTC(), format);
}

}

QVS3RequestSerializer::QVS3RequestSerializer() = default;

QString QVS3RequestSerializer::bucket() const
{
    return m_bucket;
}

void QVS3RequestSerializer::setBucket(const QString &bucket)
{
    m_bucket = bucket;
}

QString QVS3RequestSerializer::region() const
{
    return m_region;
}

void QVS3RequestSerializer::setRegion(const QString &region)
{
    m_region = region;
}

bool QVS3RequestSerializer::useSSL() const
{
    return m_useSSL;
}

void QVS3RequestSerializer::setUseSSL(bool useSSL)
{
    m_useSSL = useSSL;
}

bool QVS3RequestSerializer::useReducedRedundancy() const
{
    return m_useReducedRedundancy;
}

void QVS3RequestSerializer::setUseReducedRedundancy(bool useReducedRedundancy)
{
    m_useReducedRedundancy = useReducedRedundancy;
}

bool QVS3RequestSerializer::useV2Signature() const
{
    return m_useV2Signature;
}

void QVS3RequestSerializer::setUseV2Signature(bool useV2Signature)
{
    m_useV2Signature = useV2Signature;
}

bool QVS3RequestSerializer::useNoSubdomain() const
{
    return m_useNoSubdomain;
}

void QVS3RequestSerializer::setUseNoSubdomain(bool useNoSubdomain)
{
    m_useNoSubdomain = useNoSubdomain;
}

QString QVS3RequestSerializer::accessKey() const
{
    return m_accessKey;
}

QString QVS3RequestSerializer::secret() const
{
    return m_secret;
}

void QVS3RequestSerializer::setAccessKeyID(const QString &accessKey, const QString &secret)
{
    m_accessKey = accessKey;
    m_secret = secret;
}

// A null QString removes the field, while an empty but non-null one sets an empty value.
void QVS3RequestSerializer::setValue(const QString &value, const QString &field)
{
    if (value.isNull())
        m_defaultHeaders.remove(field);
    else
        m_defaultHeaders.set(field, value);
}

QUrl QVS3RequestSerializer::endpointURL() const
{
    const QString scheme = m_useSSL ? QStringLiteral("https") : QStringLiteral("http");
    if (m_bucket.isEmpty())
        return QUrl(QStringLiteral("%1://%2").arg(scheme, m_region));
    if (m_useV2Signature || m_useNoSubdomain)
        return QUrl(QStringLiteral("%1://%2/%3").arg(scheme, m_region, m_bucket));
    return QUrl(QStringLiteral("%1://%2.%3").arg(scheme, m_bucket, m_region));
}

HttpRequest QVS3RequestSerializer::requestWithMethod(const QByteArray &method, const QString &URLString,
                                                     Error *error) const
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(URLString);
    // Defaults are copied before signing, so the signature covers them.
    for (const auto &[name, value] : m_defaultHeaders.fields())
        request.headers.set(name, value);
    return requestBySettingAuthorizationHeadersForRequest(request, error);
}

HttpRequest QVS3RequestSerializer::requestBySettingAuthorizationHeadersForRequest(const HttpRequest &request,
                                                                                  Error *error) const
{
    HttpRequest signedRequest = request;
    // Both keys must be non-empty. Otherwise the copy gets no storage class, Host or date header.
    if (m_accessKey.isEmpty() || m_secret.isEmpty()) {
        if (error)
            *error = {errorDomain, missingKeysCode, QStringLiteral("Access Key and Secret Required")};
        return signedRequest;
    }
    // Set before signing so it is signed too. URLs containing "?tagging" never get it.
    if (m_useReducedRedundancy && !request.url.toString(QUrl::FullyEncoded).contains(QStringLiteral("?tagging")))
        signedRequest.headers.set(QStringLiteral("x-amz-storage-class"), QStringLiteral("REDUCED_REDUNDANCY"));
    if (m_useV2Signature)
        signV2(signedRequest);
    else
        signV4(signedRequest);
    return signedRequest;
}

void QVS3RequestSerializer::signV2(HttpRequest &request) const
{
    // V2 addresses the bucket path-style, so Host is always the endpoint host alone.
    request.headers.set(QStringLiteral("Host"), m_region);
    request.headers.set(QStringLiteral("Date"), nowFormatted(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + " GMT");
    const QString authorization = authorizationV2(request);
    request.headers.set(authorizationField, authorization);
}

void QVS3RequestSerializer::signV4(HttpRequest &request) const
{
    // authorizationV4 signs every field present, so an Authorization left from an earlier signing
    // would be signed into the new one.
    request.headers.remove(authorizationField);
    const bool pathStyle = m_useNoSubdomain || m_bucket.isEmpty();
    // For example, "b.s3.amazonaws.com" in virtual-hosted style, or plain "s3.amazonaws.com"
    // without a bucket or with no-subdomain.
    request.headers.set(QStringLiteral("Host"), pathStyle ? m_region : QStringLiteral("%1.%2").arg(m_bucket, m_region));
    // authorizationV4 reads the first eight characters (yyyyMMdd) of this value as the scope's
    // date stamp.
    request.headers.set(amzDateField, nowFormatted(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    const QString authorization = signS3RequestV4(request);
    request.headers.set(authorizationField, authorization);
}

QString QVS3RequestSerializer::authorizationV2(const HttpRequest &request) const
{
    // Repeated names are joined with commas: "x-amz-meta-a" given "1" and then "2" signs as
    // "x-amz-meta-a:1,2".
    QMap<QString, QString> amzHeaders;  // sorted by lower-cased name
    for (const auto &[name, value] : request.headers.fields()) {
        const QString lowerName = name.toLower();
        if (!lowerName.startsWith(QStringLiteral("x-amz")))
            continue;
        const auto existing = amzHeaders.constFind(lowerName);
        amzHeaders[lowerName] = existing == amzHeaders.constEnd() ? value : *existing + ',' + value;
    }
    // The resource is the path as it goes on the wire, which is what S3 signs (keys with escapes included).
    QString resource = request.url.path(QUrl::FullyEncoded);
    // The bucket is prefixed only when the path does not already contain its name. Path-style
    // "/b/key" is left as it is.
    if (!m_bucket.isEmpty() && !resource.contains(m_bucket))
        resource = QStringLiteral("/%1%2").arg(m_bucket, resource);

    // Absent Content-MD5 or Content-Type fields leave empty lines, which keeps the fixed line
    // positions.
    QString stringToSign = QString::fromLatin1(request.method) + '\n' + request.headers.value("Content-MD5") + '\n'
                           + request.headers.value("Content-Type") + '\n' + request.headers.value("Date") + '\n';
    for (auto it = amzHeaders.constBegin(); it != amzHeaders.constEnd(); ++it)
        stringToSign += it.key() + ':' + it.value() + '\n';
    stringToSign += resource;

    const QByteArray signature = Crypto::hmac(Crypto::Algorithm::Sha1, m_secret.toUtf8(), stringToSign.toUtf8());
    return QStringLiteral("AWS %1:%2").arg(m_accessKey, QString::fromLatin1(signature.toBase64()));
}

QString QVS3RequestSerializer::signS3RequestV4(HttpRequest &request) const
{
    // Defaulted before hashing. V4 signs every field, so this one is covered too.
    if (!request.headers.contains(QStringLiteral("Content-Type")))
        request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("binary/octet-stream"));
    const QString payloadHash = payloadSha256(request);
    // A zero or missing length is left unsigned; any other is the body's real length.
    const QString contentLength = QStringLiteral("Content-Length");
    // A "Content-Length" of "5" on a 1000-byte body becomes "1000". A missing field reads as 0 and
    // is removed.
    if (request.headers.value(contentLength).toLongLong() != 0)
        request.headers.set(contentLength, QString::number(request.bodyLength()));
    else
        request.headers.remove(contentLength);
    // Set last, so the canonical headers include it and authorizationV4 can read it back.
    request.headers.set(contentSha256Field, payloadHash);
    return authorizationV4(request);
}

QString QVS3RequestSerializer::authorizationV4(const HttpRequest &request) const
{
    const QString amzDate = request.headers.value(amzDateField);
    const QString dateStamp = amzDate.left(8);
    // Maps the endpoint host to the region name, e.g. "s3-eu-west-1.amazonaws.com" to "eu-west-1".
    const QString regionName = getRegionStringFromRegion(m_region);
    const QString service = QStringLiteral("s3");
    // For example, "<yyyyMMdd>/eu-west-1/s3/aws4_request".
    const QString scope = QStringLiteral("%1/%2/%3/aws4_request").arg(dateStamp, regionName, service);
    const QString canonicalRequest = getCanonicalizedRequest(QString::fromLatin1(request.method),
                                                             canonicalURI(request.url),
                                                             request.url.query(QUrl::FullyEncoded), request.headers,
                                                             request.headers.value(contentSha256Field));
    const QByteArray signingKey = getV4DerivedKey(m_secret, dateStamp, regionName, service);
    const QByteArray signature = Crypto::hmac(Crypto::Algorithm::Sha256, signingKey,
                                              getStringToSign(amzDate, scope, canonicalRequest).toUtf8());
    return QStringLiteral("AWS4-HMAC-SHA256 Credential=%1/%2, SignedHeaders=%3, Signature=%4")
        .arg(m_accessKey, scope, getSignedHeadersString(request.headers), hex(signature));
}

QString QVS3RequestSerializer::getCanonicalizedRequest(const QString &method, const QString &path,
                                                       const QString &query, const HttpHeaders &headers,
                                                       const QString &contentSha256)
{
    // The header string ends with its own newline, so a blank line separates it from the
    // signed-header list.
    return method + '\n' + path + '\n' + getCanonicalizedQueryString(query) + '\n'
           + getCanonicalizedHeaderString(headers) + '\n' + getSignedHeadersString(headers) + '\n' + contentSha256;
}

QString QVS3RequestSerializer::getCanonicalizedQueryString(const QString &query)
{
    // Items are taken as sent, without encoding; an item without exactly one "=" is left out.
    QMap<QString, QString> items;
    // An empty query yields one empty item, which is skipped, so the result is "". For
    // "b=2&a=1&flag" the result is "a=1&b=2". A repeated name keeps its last value.
    for (const QString &item : query.split('&')) {
        const QStringList pieces = item.split('=');
        if (pieces.size() == 2)
            items.insert(pieces[0], pieces[1]);
    }
    QStringList names = items.keys();
    // QMap keys come sorted case-sensitively, so they are re-sorted without regard to case.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList canonical;
    for (const QString &name : std::as_const(names))
        canonical << name + '=' + items.value(name);
    return canonical.join('&');
}

QString QVS3RequestSerializer::getCanonicalizedHeaderString(const HttpHeaders &headers)
{
    QString canonical;
    for (const auto &[name, value] : sortedCaseInsensitively(headers))
        canonical += name.toLower() + ':' + value + '\n';
    // Runs of spaces or tabs anywhere, including inside values, collapse to one space: "a  b"
    // becomes "a b".
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return canonical.replace(blanks, QStringLiteral(" "));
}

QString QVS3RequestSerializer::getSignedHeadersString(const HttpHeaders &headers)
{
    QStringList names;
    for (const auto &field : sortedCaseInsensitively(headers))
        names << field.first.toLower();
    return names.join(';');
}

QString QVS3RequestSerializer::getStringToSign(const QString &amzDate, const QString &scope,
                                               const QString &canonicalRequest)
{
    // The last line is the lower-case hex SHA-256 of the canonical request.
    return QStringLiteral("AWS4-HMAC-SHA256\n%1\n%2\n%3").arg(amzDate, scope, sha256Hex(canonicalRequest.toUtf8()));
}

QByteArray QVS3RequestSerializer::getV4DerivedKey(const QString &secret, const QString &date, const QString &region,
                                                  const QString &service)
{
    // Each step keys an HMAC-SHA256 with the previous result: first the date, then the region, the
    // service and "aws4_request".
    QByteArray key = QByteArray("AWS4") + secret.toUtf8();
    for (const QString &part : {date, region, service, QStringLiteral("aws4_request")})
        key = Crypto::hmac(Crypto::Algorithm::Sha256, key, part.toUtf8());
    return key;
}

QString QVS3RequestSerializer::getRegionStringFromRegion(const QString &region)
{
    // The first exact match in the table wins.
    for (const auto &[host, name] : regionHosts) {
        if (host == region)
            return name;
    }
    // Amazon's other endpoint hosts (the dotted "s3.<region>" form a redirect may name) carry their region;
    // signing them for us-east-1 would be refused.
    static const QRegularExpression amazonHost(
        QStringLiteral("^s3[.-](?:dualstack\\.)?([a-z]{2}(?:-[a-z]+)+-\\d+)\\.amazonaws\\.com(?:\\.cn)?$"));
    const QRegularExpressionMatch match = amazonHost.match(region);
    // "s3.eu-west-3.amazonaws.com" gives "eu-west-3", and "s3.dualstack.us-east-2.amazonaws.com"
    // gives "us-east-2". A server host such as "storage.local:9000" falls back to "us-east-1".
    return match.hasMatch() ? match.captured(1) : QStringLiteral("us-east-1");
}
