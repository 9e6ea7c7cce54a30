#pragma once

#include "core/Setting.h"
#include "platform/base/Error.h"
#include "platform/network/HttpClient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// A Backblaze B2 account (API version 1) for one operation, bound to one bucket: authorization, uploads in one
// request or in parts, and deletes. Every call blocks its worker thread; bodies stream from the file, a large file
// holds at most one part in memory. Small-file upload tickets are cached in the encrypted settings.
class QVB2Client
{
public:
    struct Account
    {
        QString accountId;
        QString applicationKey;
        QString bucketId;
        QString bucketName;
    };

    // Success: no error and no message, url and directUrl the public link. Failure: the message, with the error
    // when the HTTP layer or a ticket request produced one.
    struct UploadResult
    {
        std::optional<Error> error;
        QString message;
        QString url;
        QString fileId;
        QString directUrl;
        QString fileName;

        bool failed() const { return error.has_value() || !message.isEmpty(); }
    };

    struct DeleteResult
    {
        std::optional<Error> error;
        QString message;
    };

    // Bytes confirmed plus bytes of the running request, and the file's size.
    using Progress = std::function<void(qint64 sent, qint64 total)>;
    // Before a timed-out part is sent again: waits that many seconds, stopping early when the upload is aborted.
    using Wait = std::function<void(int seconds)>;

    static QUrl defaultApiUrl();

    // Authorizes the account at apiUrl; nullptr (logged) when that fails or the reply carries no token.
    static std::shared_ptr<QVB2Client> clientWith(const Account &account, const QUrl &apiUrl = defaultApiUrl());

    // fileName empty: the last component of the path. customDomain set: links begin "https://<domain>".
    UploadResult uploadFile(const QString &path, const QString &fileName, const Progress &progress,
                            const QString &customDomain);
    DeleteResult deleteFile(const QString &fileId, const QString &fileName);

    // From any thread: the running request stops and no later one starts.
    void cancelAllOperations();
    // The engine's abort flag, watched also while a server takes nothing. Must outlive the client.
    void setAbortFlag(const std::atomic_bool *flag);
    void setWait(Wait wait);

    // The account's download host, from the authorization.
    const QString &downloadUrl() const { return m_downloadUrl; }
    qint64 recommendedPartSize() const { return m_recommendedPartSize; }

    // The settings of the cached small-file ticket.
    Setting<QString> uploadUrlKey() const;
    Setting<QString> authTokenKey() const;
    Setting<QDateTime> timestampKey() const;

    // Lower-case hex SHA-1 of bytes.
    static QString sha1FromData(const QByteArray &data);
    // The type the MIME database knows for the extension, else defaultType.
    static QString mimeTypeFileName(const QString &path, const QString &defaultType);

private:
    struct Ticket
    {
        QString uploadUrl;
        QString authToken;
        std::optional<Error> error;
    };
    struct LargeTicket
    {
        QString fileId;
        Ticket ticket;
    };
    struct Reply
    {
        int statusCode = 0;
        QJsonObject json;
        std::optional<Error> error;  // the HTTP layer's, when no answer arrived
        bool timedOut = false;
    };

    explicit QVB2Client(const Account &account);

    bool authorize(const QUrl &apiUrl);
    QString authorizationHeader() const;
    Reply call(const QString &apiName, const QJsonObject &body);
    Reply send(const HttpRequest &request, const HttpClient::UploadProgress &progress = {});

    UploadResult uploadOnce(const QString &path, const QString &fileName, const Progress &progress,
                            const QString &customDomain);
    std::optional<Ticket> cachedTicket() const;
    Ticket requestUploadUrlAndAuthToken();
    LargeTicket prepareLargeFileUpload(const QString &fileName, const QString &contentType);
    UploadResult reallyUploadFile(const QString &path, const QString &fileName, const Progress &progress,
                                  const Ticket &ticket, const QString &customDomain);
    UploadResult reallyUploadLargeFile(const QString &path, const QString &fileName, const Progress &progress,
                                       const LargeTicket &ticket, const QString &customDomain);
    // A part that timed out: asks whether to retry and waits; false when the user cancels.
    bool retryAfterTimeout(const QString &fileName, int partNumber);
    UploadResult finishUpload(const Reply &reply, const QString &customDomain);
    void forgetCachedTicket();

    static UploadResult ticketFailure(const std::optional<Error> &error);
    static UploadResult uploadFailure(const std::optional<Error> &error);

    const Account m_account;
    HttpClient m_http;
    QString m_apiUrl;
    QString m_authToken;
    QString m_downloadUrl;
    qint64 m_recommendedPartSize = 0;
    Wait m_wait;
    bool m_retriedAlready = false;
};
