/*
 * Implements the client for Ferrywing Cloud's API. Each API call goes through send, which builds
 * an HTTPS request to the configured API host with the token authorization and the vendor header,
 * runs it, and wraps the response in a Reply along with any JSON object in its body. Sign-in,
 * status and key fetches copy what the service returns into the client's own connection record,
 * and saveConnection then writes that record back at once. The two secret parts of the upload keys
 * go to the keychain through setSecret; reads fall back to the record only when the keychain has
 * nothing. Reply::error turns failures into Error values, and its Fallback argument decides how a
 * reply without a service message reads.
 */
#include "connectors/fwcloud/QVFWCloudManager.h"

#include "connectors/fwcloud/FWCloudConnector.h"
#include "connectors/fwcloud/FWCloudHosts.h"
#include "connectors/s3api/QVS3RequestSerializer.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "core/connections/ConnectionStore.h"
#include "platform/base/Clock.h"
#include "platform/network/HttpClient.h"
#include "platform/security/Keychain.h"
#include "platform/base/Log.h"
#include "upload/contract/CredentialCheck.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QUrl>

namespace {

// Field names inside the connection record; tokenField and emailField are the same strings as
// FWCloudFields::token and FWCloudFields::email.
const QString tokenField = QStringLiteral("token");
const QString emailField = QStringLiteral("email");
const QString domainField = QStringLiteral("fwcloud_domain");
const QString customDomainField = QStringLiteral("fwcloud_customDomain");
const QString bucketField = QStringLiteral("fwcloud_s3_bucket");
const QString locationField = QStringLiteral("fwcloud_s3_location");
const QString pathField = QStringLiteral("fwcloud_s3_path");
const QString urlField = QStringLiteral("fwcloud_s3_url");
// The access key, session token and secret key fields have the same names as the JSON keys of the
// upload-keys reply, so one constant serves both for reading the reply and for the record.
const QString accessKeyField = QStringLiteral("aws_access_key_id");
const QString validityField = QStringLiteral("aws_validity");
const QString sessionTokenField = QStringLiteral("aws_session_token");
const QString secretKeyField = QStringLiteral("aws_secret_access_key");

// Query values keep the characters RFC 2396 reserves ("/", "&", "=", "+", ...) and its marks.
const QByteArray keptInQuery = "!*'();/?:@&=+$,";

// Gives the field only when it is a JSON string; a missing field, null, number or object all give
// an empty QString, so callers use emptiness to test for both absence and wrong type.
QString nonEmptyString(const QJsonObject &reply, const QString &field)
{
    const QJsonValue value = reply.value(field);
    return value.isString() ? value.toString() : QString();
}

// How a failure that is no answer from the service reads.
enum class Fallback { None, HttpStatus, Cloud };

}

struct QVFWCloudManager::Reply
{
    HttpResponse response;
    QJsonObject json;  // empty when the body is empty or no JSON object

    // Status code 0 means no HTTP answer arrived, so the transport's own error is the only
    // information there is.
    bool transportFailed() const { return response.statusCode == 0; }
    bool statusAtMost299() const { return !transportFailed() && response.statusCode <= 299; }

    // The service's "message" when it sent one, else the transport's error or the fallback.
    Error error(Fallback fallback) const
    {
        // The base error is the transport's error when nothing arrived, or, under HttpStatus, a
        // statusErrorDomain error with the HTTP code. A service "message" supplies the description
        // but keeps the base's code (0 without a base). Example: a 403 with body
        // {"message":"Expired"} under HttpStatus gives errorDomain, 403, "Expired"; under Cloud it
        // gives errorDomain, 0, "Expired". With neither a message nor a base, the result is
        // cloudErrorDomain with the status code and an empty description.
        std::optional<Error> base;
        if (transportFailed())
            base = response.error();
        else if (fallback == Fallback::HttpStatus)
            base = Error{statusErrorDomain, response.statusCode, response.error().description};
        const QString message = nonEmptyString(json, QStringLiteral("message"));
        if (!message.isEmpty())
            return {errorDomain, base ? base->code : 0, message};
        if (base)
            return *base;
        return {cloudErrorDomain, response.statusCode, {}};
    }
};

// Compares the record's uploadMethod with "fwcloud"; a mismatch is logged with the record as
// compact JSON and gives no client. store may be null.
std::optional<QVFWCloudManager> QVFWCloudManager::initWithConnection(const QVariantMap &connection,
                                                                     ConnectionStore *store)
{
    if (connection.value(CoreStrings::uploadMethod).toString() != type) {
        FW_LOG_ERROR(QStringLiteral("Wrong connection: %1").arg(
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(connection)).toJson(QJsonDocument::Compact))));
        return std::nullopt;
    }
    return QVFWCloudManager(connection, store);
}

QVFWCloudManager::QVFWCloudManager(QVariantMap connection, ConnectionStore *store)
    : m_connection(std::move(connection)),
      m_store(store)
{
}

// All six strings must be non-empty. The two secrets are read through secret(), so each call goes
// to the keychain. A missing or unparsable validity is invalid and fails the check; the keys count
// up to and including the stored instant.
bool QVFWCloudManager::hasValidCredentials() const
{
    const QDateTime validity = m_connection.value(validityField).toDateTime();
    for (const QString &value : {aws_access_key_id(), aws_session_token(), aws_secret_access_key(), s3_bucket(),
                                 s3_location(), s3_path()}) {
        if (value.isEmpty())
            return false;
    }
    return validity.isValid() && Clock::now() <= validity;
}

void QVFWCloudManager::addVendorHeadersToRequest(HttpRequest &request)
{
    request.headers.set(QStringLiteral("X-Ferrywing-Platform"), QStringLiteral("OSX"));
}

QString QVFWCloudManager::authorizationHeader() const
{
    return QStringLiteral("Token %1").arg(text(tokenField));
}

// The record's key field selects which stored connection is replaced. Every method here that
// changes m_connection ends by calling this, so with a store the saved record follows this copy.
void QVFWCloudManager::saveConnection() const
{
    if (m_store)
        m_store->saveConnection(text(CoreStrings::key), m_connection);
}

QVFWCloudManager::Reply QVFWCloudManager::send(const QByteArray &method, const QString &pathAndQuery,
                                               const QByteArray &json) const
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl::fromEncoded(QStringLiteral("https://%1%2").arg(FWCloudHosts::apiHost(), pathAndQuery).toUtf8());
    request.timeoutSeconds = apiTimeoutSeconds;
    request.headers.set(QStringLiteral("Authorization"), authorizationHeader());
    addVendorHeadersToRequest(request);
    // A null array means no body and no Content-Type. An empty array that is not null still sets
    // both; checkStatus always sends at least "{}".
    if (!json.isNull()) {
        request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        request.body = json;
    }
    Reply reply{HttpClient().send(request), {}};
    // A body that is not a JSON object leaves json empty, the same as an empty body.
    if (!reply.response.body.isEmpty())
        reply.json = QJsonDocument::fromJson(reply.response.body).object();
    return reply;
}

// Where the account's files go, as the sign-in and the status tell it.
void QVFWCloudManager::storeStorageDescription(const QJsonObject &reply)
{
    // A missing field is stored as an empty string and replaces what the record held.
    const QString bucket = nonEmptyString(reply, QStringLiteral("bucket"));
    const QString location = nonEmptyString(reply, QStringLiteral("location"));
    const QString path = nonEmptyString(reply, QStringLiteral("path"));
    m_connection.insert(bucketField, bucket);
    m_connection.insert(locationField, location);
    m_connection.insert(pathField, path);
    m_connection.insert(urlField, QStringLiteral("https://%1/%2/%3").arg(s3_location(), bucket, path));
}

std::optional<Error> QVFWCloudManager::performApiLogin()
{
    const Reply reply = send("POST", QStringLiteral("/api/v1/login"));
    // Only a transport failure counts as an error at this point. Any received status, including a
    // 4xx, goes on to the field check, so a rejected sign-in reads as signInFailedText unless its
    // body carries all four fields.
    if (reply.transportFailed()) {
        const Error error = reply.error(Fallback::None);
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while logging in: %1").arg(error.description));
        return error;
    }
    // All four fields must be non-empty strings before anything is stored, so a partial reply
    // leaves the record untouched.
    for (const QString &field : {QStringLiteral("bucket"), QStringLiteral("location"), QStringLiteral("path"),
                                 QStringLiteral("domain")}) {
        if (nonEmptyString(reply.json, field).isEmpty()) {
            FW_LOG_ERROR(QStringLiteral("FWCloud: Error while logging in, response did not contain required "
                                        "information: %1")
                             .arg(QString::fromUtf8(reply.response.body)));
            return Error{errorDomain, 0, signInFailedText};
        }
    }
    // customDomain is copied with whatever JSON type it has. It is removed when absent, so a flag
    // from an earlier sign-in does not remain; the transport later reads it as a bool.
    if (reply.json.contains(QStringLiteral("customDomain")))
        m_connection.insert(customDomainField, reply.json.value(QStringLiteral("customDomain")).toVariant());
    else
        m_connection.remove(customDomainField);
    m_connection.insert(domainField, nonEmptyString(reply.json, QStringLiteral("domain")));
    storeStorageDescription(reply.json);
    saveConnection();
    return std::nullopt;
}

QVFWCloudManager::Status QVFWCloudManager::checkStatus(const QString &filename, bool isScreenshot)
{
    QJsonObject body;
    // An empty filename sends the empty object "{}" as the body.
    if (!filename.isEmpty())
        body = {{QStringLiteral("filename"), filename}, {QStringLiteral("isScreenshot"), isScreenshot}};
    const Reply reply = send("POST", QStringLiteral("/api/v1/status"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!reply.statusAtMost299()) {
        const Error error = reply.error(Fallback::HttpStatus);
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while checking upload status: %1").arg(error.description));
        // Any failure returns empty headers and tag, and useSSL false.
        return {error, {}, {}, false};
    }
    const QJsonObject &json = reply.json;
    Status status;
    // The domain and the custom-domain flag change only when the reply has both keys. useSSL stays
    // true unless the flag is truthy; it then follows "ssl", and a missing "ssl" gives false.
    if (json.contains(QStringLiteral("domain")) && json.contains(QStringLiteral("customDomain"))) {
        const QVariant customDomain = json.value(QStringLiteral("customDomain")).toVariant();
        m_connection.insert(customDomainField, customDomain);
        m_connection.insert(domainField, json.value(QStringLiteral("domain")).toVariant());
        if (customDomain.toBool())
            status.useSSL = json.value(QStringLiteral("ssl")).toVariant().toBool();
    }
    // Unlike sign-in, a status reply without full storage details is not an error: the stored
    // description is replaced only when all three are non-empty.
    if (!nonEmptyString(json, QStringLiteral("bucket")).isEmpty()
        && !nonEmptyString(json, QStringLiteral("location")).isEmpty()
        && !nonEmptyString(json, QStringLiteral("path")).isEmpty())
        storeStorageDescription(json);
    saveConnection();
    status.headers = json.value(QStringLiteral("headers")).toObject().toVariantMap();
    status.tagXML = nonEmptyString(json, QStringLiteral("tagXML"));
    return status;
}

std::optional<Error> QVFWCloudManager::fetchUploadKeys()
{
    const Reply reply = send("POST", QStringLiteral("/api/v1/upload_keys"));
    if (!reply.statusAtMost299()) {
        const Error error = reply.error(Fallback::HttpStatus);
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while fetching upload keys: %1").arg(error.description));
        return error;
    }
    // Unless all three parts are non-empty strings, nothing is stored and no error is returned;
    // hasValidCredentials then stays false, and upload fails at its own check afterwards.
    const QString accessKey = nonEmptyString(reply.json, accessKeyField);
    const QString secretKey = nonEmptyString(reply.json, secretKeyField);
    const QString sessionToken = nonEmptyString(reply.json, sessionTokenField);
    if (accessKey.isEmpty() || secretKey.isEmpty() || sessionToken.isEmpty())
        return std::nullopt;
    // The lifetime is whole seconds from now, read from the x-url-validity header. Example: "3600"
    // gives now plus 3600 s. A missing, negative or non-numeric header gives validity equal to
    // now.
    const QString validity = reply.response.headers.value(QStringLiteral("x-url-validity"));
    FW_LOG_INFO(QStringLiteral("FWCloud: Read %1 for validity of AWS tokens").arg(validity));
    bool whole = false;
    const qulonglong seconds = validity.trimmed().toULongLong(&whole);
    // A failed keychain write is only logged; secret() then falls back to the record fields, which
    // this method does not fill.
    setAws_session_token(sessionToken);
    setAws_secret_access_key(secretKey);
    m_connection.insert(accessKeyField, accessKey);
    m_connection.insert(validityField, Clock::now().addSecs(whole ? qint64(seconds) : 0));
    saveConnection();
    return std::nullopt;
}

void QVFWCloudManager::destroyUploadKeys()
{
    FW_LOG_INFO(QStringLiteral("Forgetting Cloud Access Tokens..."));
    setAws_session_token(QString(""));
    setAws_secret_access_key(QString(""));
    m_connection.insert(accessKeyField, QString(""));
    // A fixed time in the past makes hasValidCredentials report false, so the next upload fetches
    // new keys. Bucket, location and path are kept.
    m_connection.insert(validityField, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    saveConnection();
}

std::optional<Error> QVFWCloudManager::setTagsForURL(const QString &objectUrl, const QString &tagXML,
                                                     const QVS3RequestSerializer &signer)
{
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl(objectUrl + QStringLiteral("?tagging=1&foo=bar"));
    request.timeoutSeconds = tagTimeoutSeconds;
    request.headers.set(QStringLiteral("x-amz-security-token"), aws_session_token());
    request.body = tagXML.toUtf8();
    // The serializer reports a signing failure through a non-empty description in signingError,
    // not through the returned request.
    Error signingError;
    const HttpRequest signedRequest =
        signer.requestBySettingAuthorizationHeadersForRequest(request, &signingError);
    if (!signingError.description.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while setting upload tag: %1").arg(signingError.description));
        return signingError;
    }
    // S3 answers in XML: no "message" of the service's can stand in for the status.
    const Reply reply{HttpClient().send(signedRequest), {}};
    // This Reply is built without parsing the body, so error() never finds a message: it reports
    // statusErrorDomain with the HTTP code, or the transport's error.
    if (!reply.statusAtMost299()) {
        const Error error = reply.error(Fallback::HttpStatus);
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while setting upload tag: %1\n%2")
                         .arg(error.description, QString::fromUtf8(reply.response.body)));
        return error;
    }
    FW_LOG_INFO(QStringLiteral("FWCloud: Set expiry tag for %1").arg(objectUrl));
    return std::nullopt;
}

QVFWCloudManager::Stats QVFWCloudManager::stats(const QString &pathAndQuery)
{
    const Reply reply = send("GET", pathAndQuery);
    // Only exactly 200 with a body that parses as a JSON object succeeds; a 204 or a JSON array
    // fails too. Without a message, a received answer reads as cloudErrorDomain with its status.
    if (reply.transportFailed() || reply.response.statusCode != 200 || reply.response.body.isEmpty()
        || !QJsonDocument::fromJson(reply.response.body).isObject()) {
        const Error error = reply.error(Fallback::Cloud);
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while reading stats for file: %1").arg(error.description));
        return {{}, error};
    }
    return {reply.json, std::nullopt};
}

QVFWCloudManager::Stats QVFWCloudManager::statsFor(const QString &name)
{
    return stats(QStringLiteral("/api/v1/file_stats?file=") + fileKey(name));
}

QVFWCloudManager::Stats QVFWCloudManager::multipleStatsFor(const QStringList &names)
{
    // Repeats the files[] parameter once per name. Example: prefix "u/" with names "a.png" and "b
    // c.txt" gives "/api/v1/file_stats_multi?files[]=u/a.png&files[]=u/b%20c.txt". An empty list
    // sends the bare path.
    QString pathAndQuery = QStringLiteral("/api/v1/file_stats_multi");
    for (qsizetype i = 0; i < names.size(); ++i)
        pathAndQuery += (i == 0 ? QStringLiteral("?files[]=") : QStringLiteral("&files[]=")) + fileKey(names.at(i));
    return stats(pathAndQuery);
}

std::optional<Error> QVFWCloudManager::deleteFile(const QString &name)
{
    const Reply reply = send("DELETE", QStringLiteral("/api/v1/file?file=") + fileKey(name));
    // Only 200 counts as deleted; any other 2xx is an error here.
    if (reply.transportFailed() || reply.response.statusCode != 200) {
        const Error error = reply.error(Fallback::Cloud);
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while deleting file: %1").arg(error.description));
        return error;
    }
    return std::nullopt;
}

// The prefix as the service gave it, the name escaped.
QString QVFWCloudManager::fileKey(const QString &name) const
{
    // Only the name is percent-encoded, as UTF-8; the prefix is used as stored. Example: "u/" and
    // "a b.png" give "u/a%20b.png", while a "/" in the name stays literal.
    return s3_path() + QString::fromLatin1(name.toUtf8().toPercentEncoding(keptInQuery));
}

QString QVFWCloudManager::text(const QString &field) const
{
    return m_connection.value(field).toString();
}

QString QVFWCloudManager::email() const
{
    return text(emailField);
}

QString QVFWCloudManager::domain() const
{
    return text(domainField);
}

QString QVFWCloudManager::s3_bucket() const
{
    return text(bucketField);
}

QString QVFWCloudManager::s3_location() const
{
    const QString location = text(locationField);
    // An empty location gives an empty host. Example: "eu-west-1" with the default domain gives
    // "s3-eu-west-1.amazonaws.com".
    return location.isEmpty() ? QString() : QStringLiteral("s3-%1.%2").arg(location, FWCloudHosts::s3Domain());
}

QString QVFWCloudManager::s3_path() const
{
    return text(pathField);
}

QString QVFWCloudManager::aws_access_key_id() const
{
    return text(accessKeyField);
}

QString QVFWCloudManager::aws_session_token() const
{
    return secret(FWCloudConnector::sessionTokenKind, sessionTokenField);
}

QString QVFWCloudManager::aws_secret_access_key() const
{
    return secret(FWCloudConnector::secretKeyKind, secretKeyField);
}

void QVFWCloudManager::setAws_session_token(const QString &token)
{
    setSecret(FWCloudConnector::sessionTokenKind, token);
}

void QVFWCloudManager::setAws_secret_access_key(const QString &secret)
{
    setSecret(FWCloudConnector::secretKeyKind, secret);
}

// The keychain's value; the record's only when the keychain holds none.
QString QVFWCloudManager::secret(const QString &kind, const QString &fallbackField) const
{
    const KeychainResult result = CredentialCheck::readSecret(text(CoreStrings::key), kind);
    // A keychain error and an empty entry both fall back to the record. Because destroyUploadKeys
    // writes empty strings, the record's field is what is read after that.
    if (result.ok() && !result.secret.isEmpty())
        return result.secret;
    return text(fallbackField);
}

// Forgetting writes the empty string; a failed write shows later as missing keys.
void QVFWCloudManager::setSecret(const QString &kind, const QString &value)
{
    // The account combines the connection's key with the kind, so each connection has its own pair
    // of entries.
    const KeychainResult result = Keychain::shared().setPassword(
        ConnectionKeychain::service(), ConnectionKeychain::account(text(CoreStrings::key), kind), value);
    if (!result.ok())
        FW_LOG_WARNING(QStringLiteral("FWCloud: keychain not written: %1").arg(result.error));
}
