/*
 * Implements the S3 transport: uploads, connection tests and deletes. Each of these reads the
 * secret from the keychain and builds its own client from the connection. upload either puts the
 * staged file under the folder prefix, or puts the landing page first and then the original file
 * under the page's key. A Transfer is copied into every callback, so its shared pointers keep the
 * job and the client alive until the last callback has run. Default headers are set on the
 * client's serializer before each put, because requests built afterwards carry them. Tests and
 * deletes first move to a low-priority global dispatch.
 */
#include "connectors/s3/QVS3Transport.h"

#include "connectors/s3/QVS3Connection.h"
#include "connectors/s3/QVS3ErrorMessage.h"
#include "connectors/s3/QVS3LandingPage.h"
#include "connectors/s3/S3Connector.h"
#include "connectors/s3api/QVS3Manager.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/security/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/contract/CredentialCheck.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/contract/TestConnectionPage.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/contract/TransportReport.h"
#include "upload/UploadStrings.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringList>

#include <algorithm>

namespace {

using Request = QVS3ErrorMessage::Request;

// This content type is used for the landing page and for the test page.
const QString htmlContentType = QStringLiteral("text/html; charset=utf-8");
const QString landingPageFolder = QStringLiteral("landingPageFolder");
// This is the title of the test and delete reports when the keychain could not be read.
const QString keychainUnavailable = QStringLiteral("Unable to read the connection's secret key from the keyring.");
// The test key gets five random characters, so repeated tests are unlikely to write to the same
// object.
constexpr int testNameRandomLength = 5;

// Any status other than Error leaves keychainError empty, even when no secret came back. In that
// case the caller goes on with an empty value.
struct Secret
{
    QString value;
    QString keychainError;  // set when the keychain could not be asked at all
};

Secret readSecret(const QVariantMap &connection)
{
    // The secret is found by the connection's key field together with the S3 secret kind.
    const KeychainResult result =
        CredentialCheck::readSecret(connection.value(CoreStrings::key).toString(), S3Connector::secretKind);
    if (result.status == KeychainResult::Status::Error)
        return {{}, result.error};
    return {result.secret, {}};
}

// Uploads make keys of names joined by "/". An empty key would address the bucket itself, and servers or proxies
// that resolve "." and ".." segments would delete another object than the one named.
bool isObjectKey(const QString &key)
{
    // "shots/a.png" passes. "shots//a.png", "/a", "a/", "shots/../x" and "" each contain an empty,
    // "." or ".." segment and are refused.
    const QStringList segments = key.split(QLatin1Char('/'));
    return std::none_of(segments.cbegin(), segments.cend(), [](const QString &segment) {
        return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
    });
}

QString uploadFailureTitle(const QString &serverName)
{
    return QStringLiteral("Unable to upload file to %1.").arg(serverName);
}

// Default fields, so every request built from now on carries them under its signature.
void setObjectHeaders(QVS3Manager &client, const QString &contentType)
{
    QVS3RequestSerializer &serializer = client.requestSerializer();
    serializer.setValue(contentType, QStringLiteral("Content-Type"));
    serializer.setValue(QStringLiteral("public-read"), QStringLiteral("x-amz-acl"));
    serializer.setValue(QStringLiteral("max-age=%1").arg(QStringLiteral("31536000")), QStringLiteral("Cache-Control"));
}

// By the extension; a type nobody knows is "application/octet-stream".
QString fileContentType(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The charset is appended to every type, so a PNG is sent as "image/png; charset=utf-8".
    return QStringLiteral("%1; charset=utf-8").arg(type.name());
}

// What the callbacks of one upload share.
struct Transfer
{
    std::shared_ptr<TransportJob> job;
    std::shared_ptr<QVS3Manager> client;
    QString serverName;
};

QVS3Manager::Failure failureStep(const Transfer &transfer, Request request)
{
    // An aborted job only sets the menu icon to error, with no alert. Any other failure is logged
    // and fails the job with the mapped message.
    return [transfer, request](const Error &error) {
        // The abort ended the request; the progress step may not have seen it first (a stalled server sends none).
        if (transfer.job->aborted()) {
            MenuBarIcon::setStatus(UploadStrings::menuError);
            return;
        }
        FW_LOG_ERROR(QStringLiteral("error: %1").arg(error.description));
        transfer.job->fail(uploadFailureTitle(transfer.serverName),
                           QVS3ErrorMessage::forFailure(error.description, transfer.serverName, request));
    };
}

// Sends the file with progress and ends the upload.
void putFile(const Transfer &transfer, const QString &localFile, const QString &key, Request request,
             const TransportJob::Result &result)
{
    // The type comes from the original file's extension, not from localFile, so the name of a
    // staged copy has no effect on it. Setting it here also replaces the HTML type left by a
    // landing-page put.
    setObjectHeaders(*transfer.client, fileContentType(transfer.job->values().uploadFile));
    transfer.client->putObjectWithFile(
        localFile, key,
        [transfer](qint64, qint64 sent, qint64 total) {
            // The first callback argument is ignored. When reportProgress returns false, every
            // request of this client is cancelled.
            if (!transfer.job->reportProgress(sent, total, TransportJob::Rounding::Truncate))
                transfer.client->cancelAllOperations();
        },
        [transfer, result](const HttpResponse &) {
            // After an abort the success answer is dropped, so the job is not completed twice.
            if (!transfer.job->aborted())
                transfer.job->complete(result);
        },
        failureStep(transfer, request));
}

void uploadFile(const Transfer &transfer, const QVS3Connection &connection, const QString &linkBase)
{
    TransportJob &job = *transfer.job;
    const UploadValues &values = job.values();
    // With prefix "shots/" and remote name "a.png", the key is "shots/a.png" and the link is
    // "<link base>/shots/a.png".
    const QString key = connection.folderPrefix() + values.remoteFileName();
    const QString link = linkBase + QLatin1Char('/') + key;
    job.setLink(link);
    // The link is set first so that copyLinkEarly has something to copy before the transfer
    // starts.
    if (values.copyEarly)
        job.copyLinkEarly();
    const std::optional<QString> copy = job.stageCopy();
    // If staging the copy failed, the function returns without starting the transfer or sending
    // anything.
    if (!copy)
        return;
    job.transferStarted();
    // The result records the same link twice, with the staged copy as the local file.
    putFile(transfer, *copy, key, Request::File,
            {values.connectionType, values.remoteFileName(), link, link, *copy, {}});
}

// The page first, then the file itself under it; never both at once.
void uploadWithLandingPage(const Transfer &transfer, const QVS3LandingPage &page)
{
    TransportJob &job = *transfer.job;
    const UploadValues &values = job.values();
    job.setLink(page.link());
    if (values.copyEarly)
        job.copyLinkEarly();
    const std::optional<QString> index = page.stage(job);
    // If staging the page failed, stage has already failed the job, so nothing is sent.
    if (!index)
        return;
    job.transferStarted();
    // The page's key is stored under "landingPageFolder" in the result's extra values. The result
    // names the original file, not a staged copy.
    const TransportJob::Result result{values.connectionType, values.remoteFileName(),
                                      page.link(),           page.directLink(),
                                      values.uploadFile,     {{landingPageFolder, page.key()}}};
    // These HTML headers apply only to the page; putFile sets the file's own type before the
    // second put.
    setObjectHeaders(*transfer.client, htmlContentType);
    transfer.client->putObjectWithFile(
        *index, page.key(), {},
        [transfer, page, result](const HttpResponse &) {
            // If the job was aborted, the file is not sent.
            if (transfer.job->aborted())
                return;
            // Signing reads the whole file: not on the main thread, where this answer arrives.
            Dispatch::global(Dispatch::Priority::Low, [transfer, page, result] {
                // The second put sends the original upload file, not the staged copy, under the
                // page's key. A failure there uses the FileUnderPage wording.
                putFile(transfer, transfer.job->values().uploadFile, page.fileKey(), Request::FileUnderPage, result);
            });
        },
        failureStep(transfer, Request::PageOrTest));
}

}

void QVS3Transport::upload(const std::shared_ptr<TransportJob> &job)
{
    const UploadValues &values = job->values();
    const QVS3Connection connection(values.connection);
    const Secret secret = readSecret(values.connection);
    // A keychain error fails the job before any client is made, so no request is sent.
    if (!secret.keychainError.isEmpty()) {
        job->fail(uploadFailureTitle(connection.serverName()), secret.keychainError);
        return;
    }
    const Transfer transfer{job, connection.makeClient(secret.value, true), connection.serverName()};
    // Progress reports stop while the server takes nothing; the client watches the engine's abort itself.
    transfer.client->setAbortFlag(&job->abortFlag());
    // The link base is asked of the client, so it can only be computed after makeClient.
    const QString linkBase = connection.linkBase(*transfer.client);
    // A landing-page upload sends two objects in sequence; a plain upload sends one.
    if (values.landingPage)
        uploadWithLandingPage(transfer, QVS3LandingPage(values, connection, linkBase));
    else
        uploadFile(transfer, connection, linkBase);
}

void QVS3Transport::testConnection(const ConnectionTarget &target)
{
    // The method returns at once; the test itself runs on a low-priority global queue.
    Dispatch::global(Dispatch::Priority::Low, [target] { runTest(target); });
}

void QVS3Transport::runTest(const ConnectionTarget &target)
{
    const QVS3Connection connection(target.connection);
    const QString serverName = connection.serverName();
    const Secret secret = readSecret(target.connection);
    // A keychain failure is reported with its own title and without checking whether the frame was
    // aborted.
    if (!secret.keychainError.isEmpty()) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(keychainUnavailable, secret.keychainError);
        return;
    }
    const std::shared_ptr<QVS3Manager> client = connection.makeClient(secret.value, true);
    // The region is only logged here.
    const QString region = target.connection.value(ConnectionFields::Field::s3Region).toString();
    FW_LOG_INFO(QStringLiteral("using region: %1").arg(region));
    // The headers must be set before the put, because the test object is sent as HTML.
    setObjectHeaders(*client, htmlContentType);
    // With prefix "shots/", the key looks like "shots/test-connection-<5 random characters>.html".
    const QString key = connection.folderPrefix()
        + QStringLiteral("test-connection-%1.html").arg(Crypto::randomString(testNameRandomLength));
    const QString link = connection.linkBase(*client) + QLatin1Char('/') + key;

    // If the frame reports an abort, nothing is shown. Otherwise the description goes through the
    // same status mapping as upload failures, with the PageOrTest wording.
    const auto reportFailure = [frame = target.frame, serverName](const QString &errorDescription) {
        if (frame->abortUpload())
            return;
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(QVS3ErrorMessage::forFailure(errorDescription, serverName, Request::PageOrTest));
    };
    const QString page = TestConnectionPage::writeToTemporaryFile();
    // An empty path means the temporary page could not be written. The failure is then reported
    // without any request being made.
    if (page.isEmpty()) {
        reportFailure(TestConnectionPage::unwritableText);
        return;
    }
    // The callbacks hold the frame until the answer has been reported.
    client->putObjectWithFile(
        page, key, {},
        [frame = target.frame, page, link](const HttpResponse &) {
            QFile::remove(page);
            MenuBarIcon::setStatus(UploadStrings::menuSuccess);
            TransportReport::testSuccess(TestConnectionPage::uploadedText);
            Pasteboard::setString(link);
        },
        [page, reportFailure](const Error &error) {
            // The temporary page is removed on failure as well, before the failure is reported.
            QFile::remove(page);
            reportFailure(error.description);
        });
}

void QVS3Transport::deleteUpload(const DeleteTarget &target)
{
    // The delete runs on a low-priority global queue, like the test.
    Dispatch::global(Dispatch::Priority::Low, [target] { runDelete(target); });
}

void QVS3Transport::runDelete(const DeleteTarget &target)
{
    const QVS3Connection connection(target.connection);
    const QString serverName = connection.serverName();
    // This message is prepared once for both failure paths below.
    const QString notDeleted = QStringLiteral("The shared file could not be deleted from %1.").arg(serverName);
    const Secret secret = readSecret(target.connection);
    // A keychain error cleans up the frame, and no request is sent.
    if (!secret.keychainError.isEmpty()) {
        TransportReport::deleteFailed(keychainUnavailable, secret.keychainError);
        target.frame->cleanup();
        return;
    }
    // A file uploaded without a landing page is recorded by its name alone; it lies under the connection's folder.
    const QString key =
        target.target.contains(QLatin1Char('/')) ? target.target : connection.folderPrefix() + target.target;
    // A refused key is only logged and reported; no client is made and no request is sent.
    if (!isObjectKey(key)) {
        FW_LOG_ERROR(QStringLiteral("Not deleting \"%1\": no object key an upload makes").arg(key));
        TransportReport::deleteFailed(QStringLiteral("An error occurred!"), notDeleted);
        return;
    }
    const std::shared_ptr<QVS3Manager> client = connection.makeClient(secret.value, false);
    // The callbacks hold the frame until the answer has been reported.
    client->deleteObjectWithPath(
        key,
        [frame = target.frame, outcome = target.outcome, serverName](const HttpResponse &) {
            TransportReport::deleteSucceeded(
                *outcome, QStringLiteral("The shared file has been successfully deleted from %1.").arg(serverName));
        },
        [frame = target.frame, notDeleted](const Error &error) {
            // A failure that arrives after the frame has aborted is not reported.
            if (frame->abortUpload())
                return;
            FW_LOG_ERROR(QStringLiteral("error: %1").arg(error.description));
            TransportReport::deleteFailed(QStringLiteral("An error occurred!"), notDeleted);
        });
}

QList<QVTransport::DeletePart> QVS3Transport::deleteParts(const QVariantMap &record) const
{
    // The record's parts come from the base class's landingPageThenFile.
    return landingPageThenFile(record);
}

QString QVS3Transport::noNetworkText(const QVariantMap &connection) const
{
    // A QVS3Connection is built from the map only to read the server name.
    return QStringLiteral("Ferrywing requires a working Internet connection to delete files from %1.")
        .arg(QVS3Connection(connection).serverName());
}
