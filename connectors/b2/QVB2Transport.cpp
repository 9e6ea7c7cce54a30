/*
 * Uploads a job's file to Backblaze B2, either alone or behind a landing page. It also tests a
 * connection by uploading a test page, and deletes uploaded file versions. Each entry point reads
 * the application key from the keychain, builds an account from the connection record and
 * authorizes a fresh QVB2Client; it stops with a report when that client comes back null. Uploads
 * run on the caller's thread, while tests and deletes are dispatched to a low-priority global
 * queue and report through TransportReport. The record keys written when an upload completes are
 * the ones deleteParts reads back, page before file.
 */
#include "connectors/b2/QVB2Transport.h"

#include "connectors/b2/B2Fields.h"
#include "connectors/ConnectorRules.h"
#include "connectors/ConnectorSecret.h"
#include "connectors/b2/B2Connector.h"
#include "connectors/b2/QVB2Client.h"
#include "core/connections/ConnectionKeychain.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/landing/LandingPageBuilder.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/contract/TestConnectionPage.h"
#include "upload/contract/TransportReport.h"
#include "upload/contract/TransportJob.h"
#include "upload/UploadStrings.h"

#include <QFile>

// The service name appears in alerts, 10 is passed to reportProgress as the icon step, and true
// lets an abort cancel the client's running request.
const ConnectorRules QVB2Transport::rules{QStringLiteral("Backblaze B2"), 10, true};

namespace {

const QString uploadFailureTitle = QStringLiteral("Unable to upload file to Backblaze B2.");
const QString notDeletedText = QStringLiteral("The shared file could not be deleted from Backblaze B2.");

struct B2Connection
{
    // Only the application key comes from the keychain; every other value is read from the record,
    // and an absent key yields an empty string.
    explicit B2Connection(const QVariantMap &connection, const QString &applicationKey)
        : account{connection.value(B2Fields::accountId).toString(), applicationKey,
                  connection.value(B2Fields::bucketId).toString(), connection.value(B2Fields::bucketName).toString()},
          alias(connection.value(B2Fields::alias).toString())
    {
    }

    QVB2Client::Account account;
    QString alias;
};

// Where the page addresses the file: always on the account's download host, made before any transfer.
LandingPageBuilder::Addresses pageAddresses(const QVB2Client &client, const QString &bucket, const QString &folder,
                                            const QString &fileName)
{
    // With bucket "pics", folder "trip" and file "a.png": the path is "/file/pics/trip/a.png", the
    // third address is the download host followed by that path, and the fourth is the host plus
    // "/file/pics/trip" with no file name.
    const QString path = QStringLiteral("/file/%1/%2/%3").arg(bucket, folder, fileName);
    return {path, path, client.downloadUrl() + path,
            QStringLiteral("%1/file/%2/%3").arg(client.downloadUrl(), bucket, folder)};
}

// The file's progress on the engine; an abort cancels the client's requests.
QVB2Client::Progress progressHandler(const std::shared_ptr<TransportJob> &job, QVB2Client &client)
{
    // The client is captured by reference, so it must outlive every call; the caller's shared_ptr
    // keeps it alive for the whole upload.
    return [job, &client](qint64 sent, qint64 total) {
        const bool goOn =
            job->reportProgress(sent, total, TransportJob::Rounding::Truncate, QVB2Transport::rules.iconStep);
        if (!goOn && QVB2Transport::rules.abortStopsTransfer)
            client.cancelAllOperations();
    };
}

// False when the upload has ended: failed with an alert, or aborted without one.
bool succeeded(TransportJob &job, const QVB2Client::UploadResult &result)
{
    // An abort that arrives after the last byte still ends the upload, with no alert and no
    // completion.
    if (!result.failed())
        return !job.aborted();
    // Cancelling makes the running request fail, so a failure on an aborted job is dropped
    // silently instead of alerting.
    if (job.aborted())
        return false;
    // The log prefers the HTTP layer's description, while the alert shows the client's message.
    FW_LOG_ERROR(QStringLiteral("error: %1").arg(result.error ? result.error->description : result.message));
    job.fail(uploadFailureTitle, result.message);
    return false;
}

void uploadWithoutPage(const std::shared_ptr<TransportJob> &job, QVB2Client &client, const B2Connection &connection)
{
    const UploadValues &values = job->values();
    // Without a staged copy nothing is sent; the staged path is what the record keeps as the local
    // file.
    const std::optional<QString> copy = job->stageCopy();
    if (!copy)
        return;
    job->transferStarted();
    const QVB2Client::UploadResult file =
        client.uploadFile(values.uploadFile, values.remoteFileName(), progressHandler(job, client), connection.alias);
    if (!succeeded(*job, file))
        return;
    // The id and name stored here are what deleteParts hands back when the upload is deleted.
    job->complete({B2Fields::type,
                   values.remoteFileName(),
                   file.url,
                   file.directUrl,
                   *copy,
                   {{QVB2Transport::fileIdKey, file.fileId}, {QVB2Transport::fileNameKey, file.fileName}}});
}

// The page first, under the folder's own name; then the file under the folder.
void uploadWithPage(const std::shared_ptr<TransportJob> &job, QVB2Client &client, const B2Connection &connection)
{
    const UploadValues &values = job->values();
    // The extension is dropped before naming, so the page and the file share one folder named
    // after the original file.
    const QString folder = RemoteNaming::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename));
    // The page's addresses use the download host even when an alias is set, because they must be
    // written before B2 has stored anything.
    const QString page = LandingPageBuilder::fill(
        values.landingTemplate, values,
        pageAddresses(client, connection.account.bucketName, folder, values.remoteFileName()),
        LandingPageBuilder::Order::LinksFirst);
    const std::optional<QString> staged = job->stageLandingPage(folder, page);
    if (!staged)
        return;
    job->transferStarted();
    const QVB2Client::UploadResult pageResult =
        client.uploadFile(*staged + QStringLiteral("/index.html"), folder, {}, connection.alias);
    if (!succeeded(*job, pageResult))
        return;
    // The link is set before the file transfer starts, so copying early can place the page's link
    // on the clipboard while the file is still uploading.
    job->setLink(pageResult.url);
    if (values.copyEarly)
        job->copyLinkEarly();
    const QVB2Client::UploadResult file =
        client.uploadFile(values.uploadFile, folder + QLatin1Char('/') + values.remoteFileName(),
                          progressHandler(job, client), connection.alias);
    if (!succeeded(*job, file))
        return;
    // Both ids are recorded so a delete can remove the page and then the file.
    job->complete({B2Fields::type,
                   values.remoteFileName(),
                   pageResult.url,
                   file.directUrl,
                   values.uploadFile,
                   {{QVB2Transport::fileIdKey, file.fileId},
                    {QVB2Transport::fileNameKey, file.fileName},
                    {QVB2Transport::landingPageIdKey, pageResult.fileId},
                    {QVB2Transport::landingPageNameKey, pageResult.fileName}}});
}

}

void QVB2Transport::upload(const std::shared_ptr<TransportJob> &job)
{
    const ConnectorSecret secret = ConnectorSecret::read(job->values().connection, B2Connector::secretKind);
    // A keychain failure ends the job before any request is made.
    if (!secret.keychainError.isEmpty()) {
        job->fail(uploadFailureTitle, secret.keychainError);
        return;
    }
    const B2Connection connection(job->values().connection, secret.value);
    const std::shared_ptr<QVB2Client> client = QVB2Client::clientWith(connection.account);
    // clientWith logs its own failure; an aborted job gets no alert.
    if (!client) {
        if (!job->aborted())
            job->fail(QStringLiteral("Unable to upload file to Backblaze B2"),
                      QStringLiteral("A session token could not be created. Check log files for more information."));
        return;
    }
    // Progress reports stop while a server takes nothing; the client watches the engine's abort itself.
    client->setAbortFlag(&job->abortFlag());
    if (job->values().landingPage)
        uploadWithPage(job, *client, connection);
    else
        uploadWithoutPage(job, *client, connection);
}

void QVB2Transport::testConnection(const ConnectionTarget &target)
{
    // The target is captured by value so it stays valid on the worker thread after this returns.
    Dispatch::global(Dispatch::Priority::Low, [target] { runTest(target); });
}

void QVB2Transport::runTest(const ConnectionTarget &target)
{
    const ConnectorSecret secret = ConnectorSecret::read(target.connection, B2Connector::secretKind);
    if (!secret.keychainError.isEmpty()) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(ConnectorSecret::unavailableText, secret.keychainError);
        return;
    }
    const B2Connection connection(target.connection, secret.value);
    const std::shared_ptr<QVB2Client> client = QVB2Client::clientWith(connection.account);
    if (!client) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(QStringLiteral("Ferrywing was unable to authorize with Backblaze. Please check "
                                                    "the log files for more information."));
        target.frame->cleanup();
        return;
    }
    client->setAbortFlag(&target.frame->abortFlag());
    TransportReport::testStep(QStringLiteral("Uploading test file..."));
    // An empty path means the test page could not be written.
    const QString page = TestConnectionPage::writeToTemporaryFile();
    if (page.isEmpty()) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(TestConnectionPage::unwritableText);
        return;
    }
    // Every test stores the page under the same name, as a new version of one file.
    const QVB2Client::UploadResult result =
        client->uploadFile(page, QStringLiteral("test-connection.html"), {}, connection.alias);
    // The temporary page is removed before the abort check, so an aborted test leaves no file
    // behind.
    QFile::remove(page);
    // An aborted test ends without any report.
    if (target.frame->abortUpload())
        return;
    if (result.failed()) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(result.message, result.error ? result.error->description : QString());
        return;
    }
    MenuBarIcon::setStatus(UploadStrings::menuSuccess);
    TransportReport::testSuccess(TestConnectionPage::uploadedText);
    // On success the test page's link is copied to the clipboard.
    Pasteboard::setString(result.url);
}

void QVB2Transport::deleteUpload(const DeleteTarget &target)
{
    Dispatch::global(Dispatch::Priority::Low, [target] { runDelete(target); });
}

QList<QVTransport::DeletePart> QVB2Transport::deleteParts(const QVariantMap &record) const
{
    // An upload without a page stored no page id, so only the file part is added; the file part is
    // added always, even with empty values.
    QList<DeletePart> parts;
    const QString pageId = record.value(landingPageIdKey).toString();
    if (!pageId.isEmpty())
        parts.append({pageId, record.value(landingPageNameKey).toString()});
    parts.append({record.value(fileIdKey).toString(), record.value(fileNameKey).toString()});
    return parts;
}

QString QVB2Transport::noNetworkText(const QVariantMap &) const
{
    return QStringLiteral("Ferrywing requires a working Internet connection to delete files from Backblaze B2.");
}

void QVB2Transport::runDelete(const DeleteTarget &target)
{
    const ConnectorSecret secret = ConnectorSecret::read(target.connection, B2Connector::secretKind);
    if (!secret.keychainError.isEmpty()) {
        TransportReport::deleteFailed(ConnectorSecret::unavailableText, secret.keychainError);
        target.frame->cleanup();
        return;
    }
    const B2Connection connection(target.connection, secret.value);
    const std::shared_ptr<QVB2Client> client = QVB2Client::clientWith(connection.account);
    if (!client) {
        TransportReport::deleteFailed(QStringLiteral("An error occurred!"), notDeletedText);
        return;
    }
    // B2 deletes a file version by its id and its name together.
    const QVB2Client::DeleteResult result = client->deleteFile(target.target, target.fileName);
    // Only result.error marks a failure, and the message becomes the alert's detail.
    if (result.error) {
        TransportReport::deleteFailed(notDeletedText, result.message);
        return;
    }
    TransportReport::deleteSucceeded(
        *target.outcome,
        QStringLiteral("The shared file has been successfully deleted from %1.").arg(QVB2Transport::rules.serviceName));
}
