/*
 * Talks to the Google Drive v3 REST API for one connection, keeping that connection's OAuth token
 * in memory and in the keychain. Each API request goes through send. send refreshes the token when
 * needed, adds the bearer header, retries one 401 with a fresh token, and retries rate-limit and
 * server-error replies, with growing waits, within three attempts. An upload reuses or creates a
 * folder whose id lives in the connection and is saved back into the store. It then starts a
 * resumable session, streams the file in one PUT and gives anyone read access to build a link.
 * Requests run synchronously; cancelUploadFileTicket aborts the shared HTTP client, which also
 * cuts retries and waits short.
 */
#include "connectors/googledrive/GoogleDriveClient.h"

#include "connectors/googledrive/GoogleDriveSettings.h"
#include "connectors/googledrive/GoogleOAuthTokenEndpoint.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "platform/base/Log.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

namespace {

// Applied to every request in send, replacing any timeout the caller set.
constexpr int requestTimeoutSeconds = 30;
// Counts every try, the first one and a retry after a 401 included.
constexpr int attempts = 3;
const QString folderFailedText = QStringLiteral("Ferrywing was unable to create the Ferrywing folder in Google Drive.");
const QString uploadFailedText =
    QStringLiteral("Ferrywing was unable to upload the file to Google Drive. Are you still logged in to Google Drive?");
const QString permissionFailedText = QStringLiteral("Ferrywing was unable to set public permissions to the uploaded "
                                                    "file. Please contact support if this keeps happening.");
const QString notSignedInText = QStringLiteral("Not signed in to Google Drive.");

// Refusals that Drive asks clients to send again after a while.
bool passes(int statusCode)
{
    return statusCode == 429 || statusCode == 500 || statusCode == 502 || statusCode == 503 || statusCode == 504;
}

QString filesUrl(const QString &fileId = {})
{
    // The id is percent-encoded, so an id "a/b" becomes "/files/a%2Fb" and cannot add path
    // segments.
    QString url = GoogleDriveSettings::apiHost() + QStringLiteral("/drive/v3/files");
    if (!fileId.isEmpty())
        url += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(fileId));
    return url;
}

QString text(const std::optional<Error> &error)
{
    // Empty when there is no error.
    return error ? error->description : QString();
}

}

GoogleDriveClient::GoogleDriveClient(const QVariantMap &connection, ConnectionStore *store) : m_store(store)
{
    setConnection(connection);
}

void GoogleDriveClient::setConnection(const QVariantMap &connection)
{
    m_connection = connection;
    // Clearing first leaves the client signed out when the connection is empty or holds no stored
    // token.
    m_token.reset();
    if (!connection.isEmpty())
        m_token = GoogleDriveToken::read(m_connection.value(CoreStrings::key).toString());
}

QString GoogleDriveClient::keychainItem() const
{
    return ConnectionKeychain::googleDriveAccount(m_connection.value(CoreStrings::key).toString());
}

QString GoogleDriveClient::signedInUsername() const
{
    // A token that cannot authorize counts as signed out even if it holds an e-mail.
    if (!m_token || !m_token->canAuthorize())
        return {};
    return m_token->email;
}

bool GoogleDriveClient::isSignedIn() const
{
    return !signedInUsername().isEmpty();
}

void GoogleDriveClient::setConnection(const QVariantMap &connection, std::function<void()> read, QObject *context)
{
    m_connection = connection;
    m_token.reset();
    if (connection.isEmpty())
        return;
    const QString key = connection.value(CoreStrings::key).toString();
    // Asynchronous: if the connection key has changed before the token arrives, read is never
    // called.
    GoogleDriveToken::read(
        key,
        [this, key, read = std::move(read)](const std::optional<GoogleDriveToken> &token) {
            // Another connection may have been set meanwhile.
            if (m_connection.value(CoreStrings::key).toString() != key)
                return;
            m_token = token;
            read();
        },
        context);
}

void GoogleDriveClient::takeSignIn(const GoogleDriveToken &token, GoogleDriveToken::Written taken, QObject *context)
{
    // The in-memory token is replaced at once, before the keychain write started here ends.
    m_token = token;
    token.write(m_connection.value(CoreStrings::key).toString(), std::move(taken), context);
}

void GoogleDriveClient::signOut(std::function<void()> signedOut)
{
    // The stored token is removed asynchronously, while the in-memory one is dropped right away.
    GoogleDriveToken::remove(m_connection.value(CoreStrings::key).toString(), std::move(signedOut));
    m_token.reset();
}

void GoogleDriveClient::cancelUploadFileTicket()
{
    // Both the retry loop and its waits check isAborted, so this also stops further attempts.
    m_http.abort();
}

QString GoogleDriveClient::publicUrlWithFileId(const QString &fileId)
{
    return QStringLiteral("https://%1/open?id=%2").arg(GoogleDriveSettings::webHost, fileId);
}

QString GoogleDriveClient::MIMETypeFileName(const QString &fileName, const QString &defaultType)
{
    // Only the extension decides the type, so a name without a known extension gets defaultType.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isDefault() ? defaultType : type.name();
}

QString GoogleDriveClient::ferrywingFolderName()
{
    // The folder name includes the host name, so each machine gets a folder of its own.
    return QStringLiteral("Ferrywing for Linux @ %1").arg(QSysInfo::machineHostName());
}

std::optional<Error> GoogleDriveClient::refreshAccessToken()
{
    // Returns a 401-coded error without any network call.
    if (!m_token || !m_token->canAuthorize())
        return Error{errorDomain, 401, notSignedInText};
    // The refresh uses the same HTTP client, so an abort affects it too.
    const GoogleOAuthTokenEndpoint::Result refreshed = GoogleOAuthTokenEndpoint(m_http).refresh(*m_token);
    if (!refreshed.token)
        return refreshed.error;
    m_token = refreshed.token;
    // A failed keychain write is only logged; the new token is still used in memory.
    const QString keychainError = m_token->write(m_connection.value(CoreStrings::key).toString());
    if (!keychainError.isEmpty())
        FW_LOG_WARNING(QStringLiteral("The refreshed Google Drive sign-in stays unsaved: %1").arg(keychainError));
    return std::nullopt;
}

GoogleDriveClient::Reply GoogleDriveClient::send(HttpRequest request, const HttpClient::UploadProgress &progress)
{
    request.timeoutSeconds = requestTimeoutSeconds;
    bool refreshedAfterRefusal = false;
    for (int attempt = 1;; ++attempt) {
        // A failed refresh ends the loop with a reply whose status is 0 and that carries only the
        // error.
        if (!m_token || m_token->needsRefresh()) {
            if (const std::optional<Error> error = refreshAccessToken())
                return {0, {}, {}, error};
        }
        // The header is set on every pass, so a refreshed token replaces the old one.
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_token->accessToken);
        const Reply reply = sendOnce(request, progress);
        // An access token may be revoked or run out before its time: one fresh one, then the refusal stands.
        if (reply.statusCode == 401 && !refreshedAfterRefusal) {
            refreshedAfterRefusal = true;
            m_token->accessToken.clear();
            // continue still increments attempt. For example: attempt 1 gets 401, attempt 2 gets
            // 503 and waits 2 s, and attempt 3 is returned whatever it gets.
            continue;
        }
        // The loop returns on a code outside the retry list, on the last attempt, or after an
        // abort.
        if (!passes(reply.statusCode) || attempt == attempts || m_http.isAborted())
            return reply;
        FW_LOG_INFO(QStringLiteral("Google Drive answered %1, trying again").arg(reply.statusCode));
        waitBeforeRetry(attempt);
    }
}

GoogleDriveClient::Reply GoogleDriveClient::sendOnce(const HttpRequest &request,
                                                     const HttpClient::UploadProgress &progress)
{
    const HttpResponse response = m_http.send(request, progress);
    // A body that is not a JSON object yields an empty json; Location carries the resumable
    // session URL.
    Reply reply{response.statusCode, QJsonDocument::fromJson(response.body).object(),
                response.headers.value(QStringLiteral("Location")), std::nullopt};
    if (response.succeeded())
        return reply;
    Error error = response.error();
    error.domain = errorDomain;
    const QString message =
        reply.json.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    // Drive's own message replaces the description: message M with status 404 becomes "M (404)".
    if (!message.isEmpty())
        error.description = QStringLiteral("%1 (%2)").arg(message).arg(response.statusCode);
    reply.error = error;
    return reply;
}

GoogleDriveClient::Reply GoogleDriveClient::sendJson(const QByteArray &method, const QString &url,
                                                     const QJsonObject &body)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(url);
    // Without a body, as in GET and DELETE, neither a body nor a content type is sent.
    if (!body.isEmpty()) {
        request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=UTF-8"));
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return send(request);
}

void GoogleDriveClient::waitBeforeRetry(int attempt) const
{
    // Waits attempt*10 slices of 100 ms, for example 2 s after attempt 2, and checks for an abort
    // between slices.
    for (int tenth = 0; tenth < attempt * 10 && !m_http.isAborted(); ++tenth)
        QThread::msleep(100);
}

std::optional<Error> GoogleDriveClient::createFerrywingFolderIfNeccessary()
{
    const QString folder = m_connection.value(folderField).toString();
    if (folder.isEmpty())
        return createFerrywingFolder();
    // Any error, a network or sign-in failure included, leads to a new folder rather than a
    // failure.
    const Reply reply = sendJson("GET", filesUrl(folder) + QStringLiteral("?fields=id"));
    if (reply.error) {
        FW_LOG_INFO(QStringLiteral("The Google Drive folder %1 cannot be read, making a new one: %2")
                        .arg(folder, reply.error->description));
        return createFerrywingFolder();
    }
    return std::nullopt;
}

std::optional<Error> GoogleDriveClient::createFerrywingFolder()
{
    const Reply reply =
        sendJson("POST", filesUrl() + QStringLiteral("?fields=id"),
                 {{QStringLiteral("name"), ferrywingFolderName()}, {QStringLiteral("mimeType"), folderMimeType}});
    const QString folder = reply.json.value(QStringLiteral("id")).toString();
    // Success needs both a reply without error and a folder id.
    if (reply.error || folder.isEmpty()) {
        const Error error = reply.error.value_or(Error{errorDomain, reply.statusCode, QStringLiteral("No folder id")});
        FW_LOG_ERROR(QStringLiteral("Error while creating Google Drive folder: %1").arg(error.description));
        return error;
    }
    // The new id is kept in the in-memory connection, which later uploads name as parent, and is
    // saved into the store.
    m_connection.insert(folderField, folder);
    saveFolderIntoStore();
    return std::nullopt;
}

// Only the folder changes: the user may have edited the connection meanwhile, or deleted it.
void GoogleDriveClient::saveFolderIntoStore() const
{
    if (!m_store)
        return;
    ConnectionStore &store = *m_store;
    // The store's connections are read, changed and written back as a whole.
    QVariantMap connections = store.getConnections();
    const QString key = m_connection.value(CoreStrings::key).toString();
    if (!connections.contains(key))
        return;
    QVariantMap stored = connections.value(key).toMap();
    stored.insert(folderField, m_connection.value(folderField));
    connections.insert(key, stored);
    store.saveConnections(connections);
}

GoogleDriveClient::UploadResult GoogleDriveClient::uploadFileAtPath(const QString &path, const QString &fileName,
                                                                    const Progress &progress)
{
    // A folder failure stops the upload before any content is sent.
    if (const std::optional<Error> error = createFerrywingFolderIfNeccessary())
        return {error, folderFailedText, {}, {}, {}};
    Reply created = uploadContent(path, fileName, progress);
    const QString fileId = created.json.value(QStringLiteral("id")).toString();
    if (created.error || fileId.isEmpty()) {
        const Error error =
            created.error.value_or(Error{errorDomain, created.statusCode, QStringLiteral("No file id")});
        FW_LOG_ERROR(QStringLiteral("Error while uploading to Google Drive: %1").arg(error.description));
        return {error, uploadFailedText, {}, {}, {}};
    }
    // Anyone may read the file, and allowFileDiscovery lets it be found.
    const Reply permission = sendJson("POST", filesUrl(fileId) + QStringLiteral("/permissions"),
                                      {{QStringLiteral("role"), QStringLiteral("reader")},
                                       {QStringLiteral("type"), QStringLiteral("anyone")},
                                       {QStringLiteral("allowFileDiscovery"), true}});
    if (permission.error) {
        FW_LOG_ERROR(QStringLiteral("Error while setting permissions to file: %1").arg(permission.error->description));
        return {permission.error, permissionFailedText, {}, {}, {}};
    }
    const QString link = publicUrlWithFileId(fileId);
    // The link fills both the third and the fifth places, with the file id between them.
    return {std::nullopt, {}, link, fileId, link};
}

// A resumable session, its content in one request streamed from the file.
GoogleDriveClient::Reply GoogleDriveClient::uploadContent(const QString &path, const QString &fileName,
                                                          const Progress &progress)
{
    const QString mimeType = MIMETypeFileName(fileName, defaultMimeType);
    // A missing file gives size 0, which leads to the empty-file Content-Range.
    const qint64 size = QFileInfo(path).size();
    const Reply session = startUploadSession(fileName, mimeType, size);
    if (session.error)
        return session;
    // A session reply without Location is turned into an error that keeps the reply's status.
    if (session.location.isEmpty())
        return {session.statusCode, {}, {}, Error{errorDomain, session.statusCode, QStringLiteral("No session")}};
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl(session.location);
    request.bodyFile = path;
    request.headers.set(QStringLiteral("Content-Type"), mimeType);
    request.headers.set(QStringLiteral("Content-Range"), size > 0
                                                             ? QStringLiteral("bytes 0-%1/%2").arg(size - 1).arg(size)
                                                             : QStringLiteral("bytes */0"));
    // progress is captured by reference, which holds because send returns before this function
    // does; a total of 0 reports nothing.
    return send(request, [&progress](qint64 sent, qint64 total) {
        if (progress && total > 0)
            progress(double(sent) / double(total));
    });
}

GoogleDriveClient::Reply GoogleDriveClient::startUploadSession(const QString &fileName, const QString &mimeType,
                                                               qint64 size)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(GoogleDriveSettings::uploadHost()
                       + QStringLiteral("/upload/drive/v3/files?uploadType=resumable&fields=id"));
    request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=UTF-8"));
    request.headers.set(QStringLiteral("X-Upload-Content-Type"), mimeType);
    // Declares the type and size of the content that the PUT will send.
    request.headers.set(QStringLiteral("X-Upload-Content-Length"), QString::number(size));
    request.body =
        QJsonDocument(QJsonObject{{QStringLiteral("name"), fileName},
                                  {QStringLiteral("parents"), QJsonArray{m_connection.value(folderField).toString()}}})
            .toJson(QJsonDocument::Compact);
    return send(request);
}

GoogleDriveClient::DeleteResult GoogleDriveClient::deleteFileWithIdentifier(const QString &fileId)
{
    // Looking the file up first lets a missing file get its own user text.
    const Reply found = sendJson("GET", filesUrl(fileId) + QStringLiteral("?fields=id"));
    if (found.error)
        return {found.error, QStringLiteral("Ferrywing was unable to find the given file at Google Drive.")};
    // Deletes the id that the lookup returned.
    const Reply deleted = sendJson("DELETE", filesUrl(found.json.value(QStringLiteral("id")).toString()));
    if (deleted.error) {
        FW_LOG_ERROR(QStringLiteral("Error while deleting from Google Drive: %1").arg(text(deleted.error)));
        return {deleted.error, QStringLiteral("Ferrywing was unable to delete the file from Google Drive.")};
    }
    return {};
}

QString GoogleDriveClient::accountEmail(const GoogleDriveToken &token, Error *error)
{
    // The probe client has only the given token, with no connection and no store.
    GoogleDriveClient probe;
    probe.m_token = token;
    const Reply reply = probe.sendJson("GET", GoogleDriveSettings::apiHost()
                                                  + QStringLiteral("/drive/v3/about?fields=user(emailAddress)"));
    const QString email =
        reply.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("emailAddress")).toString();
    // error is filled only when no e-mail came back and a pointer was given, with the reply's
    // error or a fallback.
    if (email.isEmpty() && error)
        *error = reply.error.value_or(Error{errorDomain, reply.statusCode, QStringLiteral("No e-mail address")});
    return email;
}
