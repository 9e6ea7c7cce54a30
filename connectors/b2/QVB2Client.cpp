/*
 * Talks to the Backblaze B2 API over HTTP for one account and bucket: it authorizes, uploads files
 * and deletes file versions. clientWith authorizes first and returns a client only when B2 gave a
 * token, which later requests send in place of Basic credentials. Files up to the part size go up
 * in one request, using a small-file ticket cached in encrypted settings per account and bucket.
 * Larger files start a large file, send numbered parts with SHA-1 sums, then finish it. A reply
 * naming no file drops the cached ticket, and uploadFile tries once more. A timed-out part asks
 * the user whether to retry.
 */
#include "connectors/b2/QVB2Client.h"

#include "connectors/b2/B2Settings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/naming/StringInflections.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QThread>

#include <curl/curl.h>

namespace {

// Applied to every request, part uploads included.
constexpr int requestTimeoutSeconds = 10;
// A cached small-file ticket is reused for 72000 seconds, i.e. 20 hours after it was issued.
constexpr qint64 ticketLifetimeSeconds = 72000;
constexpr int retryWaitSeconds = 30;
// Used when the authorization names no part size: a part loop must never run with parts of 0 bytes.
constexpr qint64 fallbackPartSize = 100 * 1000 * 1000;
// send gives these codes to curl timeouts and to failed connects or lookups, and marks both as
// timedOut.
constexpr int timedOutCode = -1001;
constexpr int offlineCode = -1009;
// Used when the database knows no type for the file's extension.
const QString defaultContentType = QStringLiteral("binary/octet-stream");
const QString invalidTicketDomain = QStringLiteral("Backblaze B2 did not reply with a valid uploadUrl and authToken.");
const QString uploadFailedText =
    QStringLiteral("Ferrywing was unable to upload the file. Check the log files for more information.");
const QString deleteFailedText = QStringLiteral(
    "Ferrywing was unable to delete the file from Backblaze B2. Check the log files for more information");

// A missing key, a non-string value and an empty string all count as absent.
bool present(const QJsonObject &json, const QString &name)
{
    return !json.value(name).toString().isEmpty();
}

QString text(const QJsonObject &json)
{
    // Compact JSON of a reply, for the logs.
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// B2 wants names in headers as percent-encoded UTF-8; "/" stays as it is.
QString headerFileName(const QString &fileName)
{
    // e.g. "my photos/a b.png" becomes "my%20photos/a%20b.png".
    return QString::fromLatin1(QUrl::toPercentEncoding(fileName, "/"));
}

void sleepUnlessAborted(int seconds, const HttpClient &http)
{
    // Sleeps in 100 ms steps so an abort ends the wait within a tenth of a second; 30 seconds is
    // 300 steps.
    for (int tenth = 0; tenth < seconds * 10 && !http.isAborted(); ++tenth)
        QThread::msleep(100);
}

}

QUrl QVB2Client::defaultApiUrl()
{
    return QUrl(QStringLiteral("https://api.backblazeb2.com"));
}

QVB2Client::QVB2Client(const Account &account)
    : m_account(account)
    , m_wait([this](int seconds) { sleepUnlessAborted(seconds, m_http); })
{
}

std::shared_ptr<QVB2Client> QVB2Client::clientWith(const Account &account, const QUrl &apiUrl)
{
    std::shared_ptr<QVB2Client> client(new QVB2Client(account));
    // A client whose authorization fails is dropped; the caller gets nullptr, and the reason is
    // only logged.
    if (!client->authorize(apiUrl))
        return nullptr;
    return client;
}

bool QVB2Client::authorize(const QUrl &apiUrl)
{
    HttpRequest request;
    // apiUrl must have no trailing slash, as defaultApiUrl does, or the path gets a double slash.
    request.url = QUrl(apiUrl.toString() + QStringLiteral("/b2api/v1/b2_authorize_account"));
    // m_authToken is still empty here, so this sends Basic credentials.
    request.headers.set(QStringLiteral("Authorization"), authorizationHeader());
    request.timeoutSeconds = requestTimeoutSeconds;
    const Reply reply = send(request);
    if (reply.error) {
        FW_LOG_ERROR(QStringLiteral("Error while authorizing client: %1").arg(reply.error->description));
        return false;
    }
    // These values serve every later request: call() goes to m_apiUrl, finishUpload links through
    // m_downloadUrl, and the part size chooses between a small and a large upload.
    m_apiUrl = reply.json.value(QStringLiteral("apiUrl")).toString();
    m_authToken = reply.json.value(QStringLiteral("authorizationToken")).toString();
    m_downloadUrl = reply.json.value(QStringLiteral("downloadUrl")).toString();
    // A missing part size reads as 0, which the upload paths replace with fallbackPartSize.
    m_recommendedPartSize = reply.json.value(QStringLiteral("recommendedPartSize")).toInteger();
    if (m_authToken.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Error while authorizing client: No auth token."));
        return false;
    }
    return true;
}

QString QVB2Client::authorizationHeader() const
{
    // After authorize, the token B2 returned is sent as it is; before that, Basic auth with the
    // base64 of "accountId:applicationKey".
    if (!m_authToken.isEmpty())
        return m_authToken;
    const QByteArray credentials = (m_account.accountId + QLatin1Char(':') + m_account.applicationKey).toUtf8();
    return QStringLiteral("Basic ") + QString::fromLatin1(credentials.toBase64());
}

QVB2Client::Reply QVB2Client::send(const HttpRequest &request, const HttpClient::UploadProgress &progress)
{
    const HttpResponse response = m_http.send(request, progress);
    Reply reply;
    reply.statusCode = response.statusCode;
    // Only aborts and transport failures become an Error; HTTP error statuses do not, so callers
    // check statusCode or the JSON.
    if (response.aborted || !response.transportError.isEmpty()) {
        Error error = response.error();
        if (response.transportCode == CURLE_OPERATION_TIMEDOUT)
            error.code = timedOutCode;
        else if (response.transportCode == CURLE_COULDNT_CONNECT
                 || response.transportCode == CURLE_COULDNT_RESOLVE_HOST)
            error.code = offlineCode;
        // timedOut covers timeouts and failed connects or lookups; reallyUploadLargeFile offers a
        // retry for either.
        reply.timedOut = error.code == timedOutCode || error.code == offlineCode;
        reply.error = error;
        return reply;
    }
    // A body that is not a JSON object gives an empty object, and the callers' field checks then
    // treat its fields as missing.
    reply.json = QJsonDocument::fromJson(response.body).object();
    return reply;
}

QVB2Client::Reply QVB2Client::call(const QString &apiName, const QJsonObject &body)
{
    HttpRequest request;
    request.method = "POST";
    // Every API request goes to the apiUrl from authorize, e.g.
    // "<apiUrl>/b2api/v1/b2_get_upload_url".
    request.url = QUrl(QStringLiteral("%1/b2api/v1/%2").arg(m_apiUrl, apiName));
    request.headers.set(QStringLiteral("Authorization"), authorizationHeader());
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutSeconds = requestTimeoutSeconds;
    return send(request);
}

Setting<QString> QVB2Client::uploadUrlKey() const
{
    // Ticket keys are per account and bucket, so connections to different buckets keep separate
    // tickets.
    return B2Settings::b2UploadUrl(m_account.accountId, m_account.bucketId);
}

Setting<QString> QVB2Client::authTokenKey() const
{
    return B2Settings::b2AuthToken(m_account.accountId, m_account.bucketId);
}

Setting<QDateTime> QVB2Client::timestampKey() const
{
    return B2Settings::b2Timestamp(m_account.accountId, m_account.bucketId);
}

QString QVB2Client::sha1FromData(const QByteArray &data)
{
    // Hex SHA-1, the form the X-Bz-Content-Sha1 header and partSha1Array use.
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Sha1, data).toHex());
}

QString QVB2Client::mimeTypeFileName(const QString &path, const QString &defaultType)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // For an unknown extension this returns defaultType rather than the database's generic
    // default.
    return type.isDefault() ? defaultType : type.name();
}

void QVB2Client::cancelAllOperations()
{
    m_http.abort();
}

void QVB2Client::setAbortFlag(const std::atomic_bool *flag)
{
    m_http.setAbortFlag(flag);
}

void QVB2Client::setWait(Wait wait)
{
    m_wait = std::move(wait);
}

QVB2Client::UploadResult QVB2Client::uploadFile(const QString &path, const QString &fileName, const Progress &progress,
                                                const QString &customDomain)
{
    const UploadResult first = uploadOnce(path, fileName, progress, customDomain);
    // Only a result with no fileId that is not failed() gets a second try. finishUpload returns
    // such a result once per client, after it forgets the cached ticket.
    if (!first.fileId.isEmpty() || first.failed())
        return first;
    // The reply named no file: the cached ticket may be stale. One more time with a fresh one.
    return uploadOnce(path, fileName, progress, customDomain);
}

QVB2Client::UploadResult QVB2Client::uploadOnce(const QString &path, const QString &fileName, const Progress &progress,
                                                const QString &customDomain)
{
    // An empty fileName falls back to the last path component, e.g. "/tmp/a.png" gives "a.png".
    const QString name = fileName.isEmpty() ? RemoteNaming::lastPathComponent(path) : fileName;
    const qint64 size = QFileInfo(path).size();
    // With 100 MB parts, a 250 MB file goes in parts of 100, 100 and 50 MB, while a file of
    // exactly 100 MB goes up in one request.
    const qint64 partSize = m_recommendedPartSize > 0 ? m_recommendedPartSize : fallbackPartSize;
    if (size > partSize) {
        FW_LOG_INFO(
            QStringLiteral("B2: File size (%1) is larger than recommended file size (%2), uploading in parts...")
                .arg(size)
                .arg(partSize));
        const LargeTicket ticket = prepareLargeFileUpload(name, mimeTypeFileName(path, defaultContentType));
        FW_LOG_INFO(QStringLiteral("Obtained new large file upload ticket from B2 (%1, %2) Error: %3error")
                        .arg(ticket.fileId, ticket.ticket.uploadUrl,
                             ticket.ticket.error ? ticket.ticket.error->description : QStringLiteral("(null)")));
        // fileId, URL and token are all needed; if any is missing, the result is a ticket failure
        // carrying B2's error, if there is one.
        if (ticket.fileId.isEmpty() || ticket.ticket.uploadUrl.isEmpty() || ticket.ticket.authToken.isEmpty())
            return ticketFailure(ticket.ticket.error);
        return reallyUploadLargeFile(path, name, progress, ticket, customDomain);
    }
    // A cached ticket saves a b2_get_upload_url call. If it has gone stale, finishUpload forgets
    // it and the second try asks for a new one.
    if (const std::optional<Ticket> cached = cachedTicket()) {
        FW_LOG_INFO(QStringLiteral("Using cached upload ticket for B2 (%1)").arg(cached->uploadUrl));
        return reallyUploadFile(path, name, progress, *cached, customDomain);
    }
    const Ticket ticket = requestUploadUrlAndAuthToken();
    FW_LOG_INFO(QStringLiteral("Obtained new upload ticket from B2 (%1) Error: %2error")
                    .arg(ticket.uploadUrl, ticket.error ? ticket.error->description : QStringLiteral("(null)")));
    if (ticket.uploadUrl.isEmpty() || ticket.authToken.isEmpty())
        return ticketFailure(ticket.error);
    return reallyUploadFile(path, name, progress, ticket, customDomain);
}

std::optional<QVB2Client::Ticket> QVB2Client::cachedTicket() const
{
    const SecureDefaults &settings = SecureDefaults::shared();
    const QString token = settings.value(authTokenKey());
    const QString url = settings.value(uploadUrlKey());
    const QDateTime issued = settings.value(timestampKey());
    // A ticket is unusable when any part is missing, or when it is 72000 seconds old or older.
    if (token.isEmpty() || url.isEmpty() || !issued.isValid() || issued.secsTo(Clock::now()) >= ticketLifetimeSeconds)
        return std::nullopt;
    return Ticket{url, token, std::nullopt};
}

void QVB2Client::forgetCachedTicket()
{
    UserDefaults &defaults = SecureDefaults::shared().defaults();
    // Removes the three keys from the underlying defaults, so the next small upload requests a new
    // ticket.
    for (const QString &key : {uploadUrlKey().key, authTokenKey().key, timestampKey().key})
        defaults.remove(key);
}

QVB2Client::Ticket QVB2Client::requestUploadUrlAndAuthToken()
{
    const Reply reply = call(QStringLiteral("b2_get_upload_url"), {{QStringLiteral("bucketId"), m_account.bucketId}});
    if (reply.error) {
        FW_LOG_ERROR(QStringLiteral("Error while requesting upload ticket: %1").arg(reply.error->description));
        // An empty URL and token plus the error make uploadOnce report a ticket failure.
        return {{}, {}, reply.error};
    }
    if (!present(reply.json, QStringLiteral("authorizationToken"))
        || !present(reply.json, QStringLiteral("uploadUrl"))) {
        FW_LOG_ERROR(QStringLiteral("Error while requesting upload ticket: %1").arg(text(reply.json)));
        // A reply lacking either value gets an Error with the HTTP status as its code, so
        // ticketFailure can still match 400, 401 or 503.
        return {{}, {}, Error{invalidTicketDomain, reply.statusCode, invalidTicketDomain}};
    }
    const Ticket ticket{reply.json.value(QStringLiteral("uploadUrl")).toString(),
                        reply.json.value(QStringLiteral("authorizationToken")).toString(), std::nullopt};
    FW_LOG_INFO(QStringLiteral("Successfully aquired upload ticket from B2 (%1)").arg(ticket.uploadUrl));
    // Only a ticket that was fetched successfully is cached, stamped with the current time for the
    // lifetime check.
    SecureDefaults &settings = SecureDefaults::shared();
    settings.setValue(authTokenKey(), ticket.authToken);
    settings.setValue(uploadUrlKey(), ticket.uploadUrl);
    settings.setValue(timestampKey(), Clock::now());
    return ticket;
}

QVB2Client::LargeTicket QVB2Client::prepareLargeFileUpload(const QString &fileName, const QString &contentType)
{
    // First b2_start_large_file names the file and its type and returns a fileId; then
    // b2_get_upload_part_url gives the URL and token for the parts. Large-file tickets are never
    // cached.
    const Reply started = call(QStringLiteral("b2_start_large_file"), {{QStringLiteral("bucketId"), m_account.bucketId},
                                                                       {QStringLiteral("fileName"), fileName},
                                                                       {QStringLiteral("contentType"), contentType}});
    if (started.error) {
        FW_LOG_ERROR(QStringLiteral("Error while requesting large upload ticket: %1").arg(started.error->description));
        return {{}, {{}, {}, started.error}};
    }
    const QString fileId = started.json.value(QStringLiteral("fileId")).toString();
    if (fileId.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Error while requesting upload ticket: %1").arg(text(started.json)));
        return {{}, {{}, {}, Error{invalidTicketDomain, started.statusCode, invalidTicketDomain}}};
    }
    const Reply part = call(QStringLiteral("b2_get_upload_part_url"), {{QStringLiteral("fileId"), fileId}});
    if (part.error) {
        FW_LOG_ERROR(QStringLiteral("Error while requesting large upload URL: %1").arg(part.error->description));
        return {{}, {{}, {}, part.error}};
    }
    if (!present(part.json, QStringLiteral("uploadUrl")) || !present(part.json, QStringLiteral("authorizationToken"))) {
        FW_LOG_ERROR(QStringLiteral("Error while requesting large upload URL: %1").arg(text(part.json)));
        return {{}, {{}, {}, Error{invalidTicketDomain, part.statusCode, invalidTicketDomain}}};
    }
    const QString url = part.json.value(QStringLiteral("uploadUrl")).toString();
    FW_LOG_INFO(QStringLiteral("Successfully aquired large upload ticket from B2 (%1)").arg(url));
    return {fileId, {url, part.json.value(QStringLiteral("authorizationToken")).toString(), std::nullopt}};
}

QVB2Client::UploadResult QVB2Client::reallyUploadFile(const QString &path, const QString &fileName,
                                                      const Progress &progress, const Ticket &ticket,
                                                      const QString &customDomain)
{
    FW_LOG_INFO(QStringLiteral("Uploading to B2: (%1)").arg(ticket.uploadUrl));
    // The size is taken before sending and compared afterwards, so a file whose length changed
    // during the transfer fails.
    const qint64 size = QFileInfo(path).size();
    // The whole file is hashed before sending. An unreadable file fails with no Error, which gives
    // only the generic text.
    const std::optional<QByteArray> sha1 = Crypto::fileDigest(Crypto::Algorithm::Sha1, path);
    if (!sha1) {
        FW_LOG_ERROR(QStringLiteral("Error while uploading file: %1 cannot be read").arg(path));
        return uploadFailure(std::nullopt);
    }
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(ticket.uploadUrl);
    request.bodyFile = path;
    request.timeoutSeconds = requestTimeoutSeconds;
    request.headers.set(QStringLiteral("Authorization"), ticket.authToken);
    request.headers.set(QStringLiteral("X-Bz-File-Name"), headerFileName(fileName));
    request.headers.set(QStringLiteral("Content-Type"), mimeTypeFileName(path, defaultContentType));
    request.headers.set(QStringLiteral("Content-Length"), QString::number(size));
    request.headers.set(QStringLiteral("X-Bz-Content-Sha1"), QString::fromLatin1(sha1->toHex()));
    // progress is checked on each callback, so an empty Progress is allowed.
    const Reply reply = send(request, [&progress](qint64 sent, qint64 total) {
        if (progress)
            progress(sent, total);
    });
    if (reply.error) {
        FW_LOG_ERROR(QStringLiteral("Error while uploading file: %1").arg(reply.error->description));
        return uploadFailure(reply.error);
    }
    if (QFileInfo(path).size() != size) {
        FW_LOG_ERROR(QStringLiteral("Error while uploading file: %1 changed its size during the upload").arg(path));
        return uploadFailure(std::nullopt);
    }
    return finishUpload(reply, customDomain);
}

QVB2Client::UploadResult QVB2Client::reallyUploadLargeFile(const QString &path, const QString &fileName,
                                                           const Progress &progress, const LargeTicket &ticket,
                                                           const QString &customDomain)
{
    FW_LOG_INFO(QStringLiteral("Uploading large file to B2: (%1)").arg(ticket.ticket.uploadUrl));
    QFile file(path);
    // The size is read before the file is opened; opening is only needed for reading.
    const qint64 size = file.size();
    const qint64 partSize = m_recommendedPartSize > 0 ? m_recommendedPartSize : fallbackPartSize;
    if (!file.open(QIODevice::ReadOnly)) {
        FW_LOG_ERROR(QStringLiteral("Error while uploading file: %1").arg(file.errorString()));
        return uploadFailure(std::nullopt);
    }
    QJsonArray partSha1Array;
    // confirmed counts the bytes of parts B2 accepted. A retried part starts from it again, since
    // each pass seeks to it.
    qint64 confirmed = 0;
    int partNumber = 1;
    while (confirmed < size) {
        // Each part is at most partSize; part numbers start at 1.
        const qint64 length = qMin(size - confirmed, partSize);
        file.seek(confirmed);
        const QByteArray part = file.read(length);
        // A short read means the file shrank after its size was taken.
        if (part.size() != length) {
            FW_LOG_ERROR(QStringLiteral("Error while uploading file part %1: %2 changed during the upload")
                             .arg(partNumber)
                             .arg(path));
            return uploadFailure(std::nullopt);
        }
        const QString sha1 = sha1FromData(part);
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(ticket.ticket.uploadUrl);
        request.body = part;
        request.timeoutSeconds = requestTimeoutSeconds;
        request.headers.set(QStringLiteral("Authorization"), ticket.ticket.authToken);
        request.headers.set(QStringLiteral("X-Bz-Content-Sha1"), sha1);
        request.headers.set(QStringLiteral("X-Bz-Part-Number"), QString::number(partNumber));
        request.headers.set(QStringLiteral("Content-Length"), QString::number(length));
        FW_LOG_INFO(QStringLiteral("B2: Starting large file upload part %1").arg(partNumber));
        // Progress covers the whole file: e.g. 100 MB confirmed plus 20 MB sent of this part
        // reports 120 MB of size.
        const Reply reply = send(request, [&](qint64 sent, qint64) {
            if (progress)
                progress(confirmed + sent, size);
        });
        // Timeouts and failed connects both ask the user; continuing resends the same part number
        // with the same bytes.
        if (reply.timedOut) {
            FW_LOG_ERROR(QStringLiteral("B2: Time out for part %1: %2").arg(partNumber).arg(reply.error->description));
            if (retryAfterTimeout(fileName, partNumber))
                continue;
            FW_LOG_ERROR(
                QStringLiteral("Error while uploading file part %1: %2").arg(partNumber).arg(reply.error->description));
            return {reply.error, QStringLiteral("The upload has been cancelled by user's request."), {}, {}, {}, {}};
        }
        // Any status other than 200 ends the whole upload with no retry.
        if (reply.error || reply.statusCode != 200) {
            FW_LOG_ERROR(QStringLiteral("Error while uploading file part %1: %2")
                             .arg(partNumber)
                             .arg(reply.error ? reply.error->description : QString::number(reply.statusCode)));
            FW_LOG_ERROR(QStringLiteral("Response: %1").arg(text(reply.json)));
            return uploadFailure(reply.error);
        }
        // Hashes are collected in part order for b2_finish_large_file.
        partSha1Array.append(sha1);
        confirmed += length;
        ++partNumber;
    }
    // A file that grew meanwhile would be stored cut short.
    if (QFileInfo(path).size() != size) {
        FW_LOG_ERROR(QStringLiteral("Error while uploading file: %1 changed its size during the upload").arg(path));
        return uploadFailure(std::nullopt);
    }
    FW_LOG_INFO(QStringLiteral("B2: Large file upload completed, %1 / %2 bytes sent").arg(confirmed).arg(size));
    const Reply finished =
        call(QStringLiteral("b2_finish_large_file"),
             {{QStringLiteral("fileId"), ticket.fileId}, {QStringLiteral("partSha1Array"), partSha1Array}});
    if (finished.error || finished.statusCode != 200) {
        FW_LOG_ERROR(QStringLiteral("Error while uploading file part %1: %2")
                         .arg(partNumber)
                         .arg(finished.error ? finished.error->description : QString::number(finished.statusCode)));
        FW_LOG_ERROR(QStringLiteral("Response: %1").arg(text(finished.json)));
        return uploadFailure(finished.error);
    }
    // finishUpload reads fileId and fileName from the finish reply, just as it does from a small
    // upload's reply.
    return finishUpload(finished, customDomain);
}

bool QVB2Client::retryAfterTimeout(const QString &fileName, int partNumber)
{
    // Only an answer of 1 goes on to retry; every other answer cancels.
    const int answer = Alert::run(
        {QStringLiteral("The upload of %1 (part %2) to Backblaze B2 timed out.").arg(fileName).arg(partNumber),
         QStringLiteral("You can either cancel the upload of %1, or retry the failed part and continue the upload.")
             .arg(fileName),
         {QStringLiteral("Cancel upload"), QStringLiteral("Wait 30s, then retry")}});
    // The wait runs after either answer, cancel included; the default wait ends early once the
    // HTTP client is aborted.
    m_wait(retryWaitSeconds);
    if (answer != 1) {
        FW_LOG_ERROR(QStringLiteral("User cancelled multipart upload"));
        return false;
    }
    FW_LOG_INFO(QStringLiteral("User chose to retry upload"));
    return true;
}

QVB2Client::UploadResult QVB2Client::finishUpload(const Reply &reply, const QString &customDomain)
{
    const QString fileId = reply.json.value(QStringLiteral("fileId")).toString();
    const QString fileName = reply.json.value(QStringLiteral("fileName")).toString();
    if (!fileId.isEmpty()) {
        FW_LOG_INFO(QStringLiteral("Successfully uploaded file: %1").arg(text(reply.json)));
        // The link uses the custom domain when one is set, else the authorized download URL,
        // giving "<base>/file/<bucket>/<fileName>" with the name url-encoded.
        const QString base = customDomain.isEmpty() ? m_downloadUrl : QStringLiteral("https://") + customDomain;
        const QString url =
            QStringLiteral("%1/file/%2/%3").arg(base, m_account.bucketName, StringInflections::urlencode(fileName));
        // The same URL fills both link fields.
        return {std::nullopt, {}, url, fileId, url, fileName};
    }
    FW_LOG_ERROR(QStringLiteral("Error while uploading file: %1").arg(text(reply.json)));
    // The cached ticket is dropped before either the retry or the failure, so the next small
    // upload fetches a new one.
    forgetCachedTicket();
    // Only the first such reply per client returns the empty result that uploadFile takes as the
    // signal to try again; later ones report failure.
    if (!m_retriedAlready) {
        m_retriedAlready = true;
        return {};
    }
    QString suffix;
    // 503 and 401 add a hint; other statuses leave the generic text followed by a single space.
    if (reply.statusCode == 503)
        suffix = QStringLiteral("\n\nBackblaze B2 is currently not available. Please try again later.");
    else if (reply.statusCode == 401)
        suffix = QStringLiteral("\n\nThe authorization code has expired. This should never happen, please contact "
                                "support and include log files.");
    return {std::nullopt, uploadFailedText + QLatin1Char(' ') + suffix, {}, {}, {}, {}};
}

QVB2Client::UploadResult QVB2Client::ticketFailure(const std::optional<Error> &error)
{
    QString suffix;
    // No error counts as code 0, which adds no hint.
    switch (error ? error->code : 0) {
    case 503:
        suffix = QStringLiteral("\nBackblaze B2 is currently not available. Please try again later.");
        break;
    case 401:
        suffix = QStringLiteral("\nBackblaze B2 reported that the authorization token is invalid. Please make sure "
                                "your Account ID and Application ID are correct.");
        break;
    case 400:
        suffix = QStringLiteral("\nThe given bucket does not exist at Backblaze B2. Please make sure both Bucket ID "
                                "and Bucket Name are correct.");
        break;
    default:
        break;
    }
    return {error, QStringLiteral("Ferrywing was unable to request an upload token from Backblaze B2.") + suffix,
            {},    {},
            {},    {}};
}

QVB2Client::UploadResult QVB2Client::uploadFailure(const std::optional<Error> &error)
{
    return {error, uploadFailedText, {}, {}, {}, {}};
}

QVB2Client::DeleteResult QVB2Client::deleteFile(const QString &fileId, const QString &fileName)
{
    // A reply that carries a fileId counts as success.
    const Reply reply = call(QStringLiteral("b2_delete_file_version"),
                             {{QStringLiteral("fileId"), fileId}, {QStringLiteral("fileName"), fileName}});
    if (reply.error) {
        FW_LOG_ERROR(QStringLiteral("Error while deleting file from B2: %1").arg(reply.error->description));
        return {reply.error, deleteFailedText};
    }
    if (present(reply.json, QStringLiteral("fileId")))
        return {};
    FW_LOG_ERROR(QStringLiteral("Error while deleting file from B2: %1").arg(text(reply.json)));
    // A reply without a fileId puts B2's "message" into both the Error, with code -1, and the text
    // shown to the user.
    return {Error{QString(), -1, reply.json.value(QStringLiteral("message")).toString()},
            deleteFailedText + QStringLiteral(".\n\n") + reply.json.value(QStringLiteral("message")).toString()};
}
