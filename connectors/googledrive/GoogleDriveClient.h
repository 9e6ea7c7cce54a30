#pragma once

#include "connectors/googledrive/GoogleDriveToken.h"
#include "platform/base/Error.h"
#include "platform/network/HttpClient.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class ConnectionStore;
class QObject;

// The client of one Google Drive connection (QVSettings_ServerGoogleDriveController): its sign-in from the
// keychain, the application folder in the user's Drive, uploads into that folder shared with anyone who has the link,
// and deletes. Drive's REST interface (version 3) with automatic retries on refusals that pass; the access token is
// refreshed when it runs out. Every request blocks its worker thread; one client runs one operation at a time.
class GoogleDriveClient
{
public:
    // Failure: the error and the sentence for the user. Success: the public link (twice) and the file's identifier.
    struct UploadResult
    {
        std::optional<Error> error;
        QString text;
        QString link;
        QString fileId;
        QString directLink;
    };

    struct DeleteResult
    {
        std::optional<Error> error;
        QString text;
    };

    // The fraction of the file sent, between 0 and 1.
    using Progress = std::function<void(double fraction)>;

    static inline const QString folderField = QStringLiteral("drive_folder");
    static inline const QString folderMimeType = QStringLiteral("application/vnd.google-apps.folder");
    static inline const QString defaultMimeType = QStringLiteral("binary/octet-stream");
    static inline const QString errorDomain = QStringLiteral("com.google.GTLRErrorObjectDomain");

    // An application folder the client makes is kept in the connection's record in store; without a store (a client
    // that signs in, or deletes), only in this client.
    explicit GoogleDriveClient(const QVariantMap &connection = {}, ConnectionStore *store = nullptr);

    // Reads the connection's saved sign-in; without one the client is not signed in. Blocks: worker threads.
    void setConnection(const QVariantMap &connection);
    // The same from the main thread, without waiting: read runs once the sign-in is known, unless context (the
    // owner of this client) is deleted first or another connection was set meanwhile.
    void setConnection(const QVariantMap &connection, std::function<void()> read, QObject *context);
    const QVariantMap &connection() const { return m_connection; }
    // "Ferrywing: Google Drive - <key>"
    QString keychainItem() const;

    // The signed-in account's e-mail address; empty when the saved sign-in cannot authorize.
    QString signedInUsername() const;
    bool isSignedIn() const;
    // From the main thread: a new sign-in, used from now on and kept in the keychain; taken gets the keychain's
    // message when it cannot store it (empty on success), unless context is deleted first.
    void takeSignIn(const GoogleDriveToken &token, GoogleDriveToken::Written taken, QObject *context);
    // From the main thread: forgets the sign-in here at once and in the keychain without waiting.
    void signOut(std::function<void()> signedOut = {});

    // The folder of "drive_folder" when Drive still has it, else a new one: nullopt, or the error.
    std::optional<Error> createFerrywingFolderIfNeccessary();
    std::optional<Error> createFerrywingFolder();
    // fileName is the file's name in Drive, whatever the local file is called.
    UploadResult uploadFileAtPath(const QString &path, const QString &fileName, const Progress &progress);
    DeleteResult deleteFileWithIdentifier(const QString &fileId);
    // The address of the account that token signs in, asked of Drive; empty with the error on failure.
    static QString accountEmail(const GoogleDriveToken &token, Error *error);

    // From any thread: the running request stops and no later one starts.
    void cancelUploadFileTicket();

    // "https://drive.google.com/open?id=<id>"
    static QString publicUrlWithFileId(const QString &fileId);
    // The type the MIME database prefers for the name's extension, else defaultType.
    static QString MIMETypeFileName(const QString &fileName, const QString &defaultType);
    // "Ferrywing for Linux @ <the computer's name>"
    static QString ferrywingFolderName();

private:
    struct Reply
    {
        int statusCode = 0;
        QJsonObject json;
        QString location;
        std::optional<Error> error;  // set when the request did not succeed
    };

    Reply send(HttpRequest request, const HttpClient::UploadProgress &progress = {});
    Reply sendOnce(const HttpRequest &request, const HttpClient::UploadProgress &progress);
    Reply sendJson(const QByteArray &method, const QString &url, const QJsonObject &body = {});
    // nullopt, or why the access token cannot be made valid.
    std::optional<Error> refreshAccessToken();
    Reply uploadContent(const QString &path, const QString &fileName, const Progress &progress);
    Reply startUploadSession(const QString &fileName, const QString &mimeType, qint64 size);
    void saveFolderIntoStore() const;
    void waitBeforeRetry(int attempt) const;

    QVariantMap m_connection;
    ConnectionStore *m_store = nullptr;
    std::optional<GoogleDriveToken> m_token;
    HttpClient m_http;
};
