/*
 * Uploads files to Ferrywing Cloud and deletes them again. An upload first asks the service for
 * the upload's status: its extra headers, expiry tag and link scheme. It then fetches keys when
 * the stored ones are not valid, rebuilds the manager from the stored record, and hands that to
 * startTransfer. startTransfer sets up an S3 client and puts either the file alone, or a landing
 * page followed by the file. A Transfer value, copied into every S3 callback, keeps the job, a
 * manager copy and the S3 client alive across these asynchronous steps. After the final put, the
 * expiry tag is set in the background and the job completes; any failure destroys the keys.
 */
#include "connectors/fwcloud/QVFWCloudTransport.h"

#include "connectors/ConnectorRules.h"
#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/fwcloud/QVFWCloudManager.h"
#include "connectors/s3api/QVS3Manager.h"
#include "core/CoreStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "upload/landing/LandingPageBuilder.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/contract/TransportReport.h"
#include "upload/UploadHost.h"
#include "upload/contract/TransportJob.h"
#include "upload/UploadStrings.h"

#include <QFileInfo>
#include <QMimeDatabase>

const ConnectorRules QVFWCloudTransport::rules{QStringLiteral("Ferrywing Cloud"), 10, true};

namespace {

const QString &serviceName = QVFWCloudTransport::rules.serviceName;
const QString statusFailureTitle = QStringLiteral("Unable to upload to Ferrywing Cloud.");
const QString keysFailureText =
    QStringLiteral("Ferrywing could not fetch upload credentials from Ferrywing Cloud. Last error message received: %1");
const QString fileFailureTitle = QStringLiteral("Unable to upload file to Ferrywing Cloud");
const QString pageFailureTitle = QStringLiteral("Unable to upload file to Ferrywing Cloud.");
const QString htmlContentType = QStringLiteral("text/html; charset=utf-8");

// What the steps of one transfer share; the S3 callbacks hold it until the last has run.
struct Transfer
{
    // Each field is filled once in startTransfer. cloud is a heap copy shared by all callbacks;
    // sessionToken is read once for the request headers; prefix is s3_path and is put in front of
    // every object key.
    std::shared_ptr<TransportJob> job;
    std::shared_ptr<QVFWCloudManager> cloud;
    std::shared_ptr<QVS3Manager> s3;
    QString sessionToken;
    QString tagXML;
    QString prefix;
};

// The S3 status the error names decides: the last of "301", "403" and "404" found.
QString putFailureText(const QString &errorDescription)
{
    // The list's order decides, not the order in the text: a description that holds both "404" and
    // "403" gives "404". Only "403" selects the authentication text; "301", "404" and no match all
    // give the generic text.
    QString decisive;
    for (const QString &status : {QStringLiteral("301"), QStringLiteral("403"), QStringLiteral("404")}) {
        if (errorDescription.contains(status))
            decisive = status;
    }
    if (decisive == QLatin1String("403"))
        return QStringLiteral("Ferrywing was unable to authenticate with Ferrywing Cloud. Please check the log files "
                              "and report this to the support staff. Thanks!");
    return QStringLiteral("Ferrywing was unable to upload the file to Ferrywing Cloud. Please check the log files and "
                          "report this to the support staff. Thanks!");
}

// Default fields, so every request built from now on carries them under its signature.
void setObjectHeaders(const Transfer &transfer, const QString &contentType, bool landingPage)
{
    // These are set on the S3 client's shared serializer, so they stay for every later request
    // from it. This is why the landing-page flow sets them again before the file put.
    QVS3RequestSerializer &serializer = transfer.s3->requestSerializer();
    serializer.setValue(contentType, QStringLiteral("Content-Type"));
    serializer.setValue(transfer.sessionToken, QStringLiteral("x-amz-security-token"));
    serializer.setValue(QStringLiteral("max-age=31536000"), QStringLiteral("Cache-Control"));
    serializer.setValue(landingPage ? QStringLiteral("1") : QStringLiteral("0"),
                        QStringLiteral("x-amz-meta-is-landingpage"));
}

// The service sets the object's expiry; the upload does not wait for it.
void startExpiryTag(const Transfer &transfer, const QString &key)
{
    const QVS3RequestSerializer &serializer = transfer.s3->requestSerializer();
    QUrl url(QStringLiteral("https://%1/%2/").arg(serializer.region(), serializer.bucket()));
    url.setPath(url.path() + key);
    // The task gets its own copies of the manager and the serializer, so it does not depend on the
    // Transfer's lifetime, and later header changes do not reach its signature.
    Dispatch::global(Dispatch::Priority::Low, [cloud = *transfer.cloud, signer = serializer, url,
                                               tagXML = transfer.tagXML]() mutable {
        // Having no error means nothing to report; a failure in either signing or the HTTP request
        // ends in the alert.
        if (!cloud.setTagsForURL(url.toString(QUrl::FullyEncoded), tagXML, signer))
            return;
        Alert::show({QStringLiteral("Ferrywing Cloud was unable to set the desired expiry time for this file"),
                     QStringLiteral("Ferrywing was unable to set up the selected expiry time for this file. Please "
                                    "use the Ferrywing Cloud web interface to manually set the expiry time for this "
                                    "file.\n\nThis error shouldn't happend, and we'd be thankful if you'd report this "
                                    "to our support. Thanks!")});
    });
}

QVS3Manager::Failure failureStep(const Transfer &transfer, const QString &title)
{
    // transfer is captured by value, which keeps the job and the S3 client alive until S3 calls
    // back. On an aborted job no message is shown.
    return [transfer, title](const Error &error) {
        if (transfer.job->aborted())
            return;
        // Whatever went wrong, the next upload starts with fresh keys.
        transfer.cloud->destroyUploadKeys();
        FW_LOG_ERROR(QStringLiteral("FWCloud: Upload failed, %1").arg(error.description));
        transfer.job->fail(title, putFailureText(error.description));
    };
}

// Sends the file with progress; its success tags it and ends the upload.
void putFile(const Transfer &transfer, const QString &localFile, const QString &key, const QString &title,
             const TransportJob::Result &result)
{
    transfer.s3->putObjectWithFile(
        localFile, transfer.prefix + key,
        [transfer](qint64, qint64 sent, qint64 total) {
            // A false return from reportProgress ends the transfer: the menu icon shows an error
            // and every operation of this S3 client is cancelled.
            if (transfer.job->reportProgress(sent, total, TransportJob::Rounding::Truncate,
                                             QVFWCloudTransport::rules.iconStep))
                return;
            MenuBarIcon::setStatus(UploadStrings::menuError);
            transfer.s3->cancelAllOperations();
        },
        [transfer, key, result](const HttpResponse &) {
            if (transfer.job->aborted())
                return;
            // Tags the same prefixed key that was just put; the job completes without waiting for
            // the tag.
            startExpiryTag(transfer, transfer.prefix + key);
            transfer.job->complete(result);
        },
        failureStep(transfer, title));
}

QVariantMap recordExtras(const QVFWCloudManager &cloud, const QString &landingPageFolder)
{
    // Only non-empty values are added, so an upload without a landing page or an e-mail gives an
    // empty map.
    QVariantMap extras;
    if (!landingPageFolder.isEmpty())
        extras.insert(CoreStrings::landingPageFolder, landingPageFolder);
    if (!cloud.email().isEmpty())
        extras.insert(FWCloudFields::uploadEmail, cloud.email());
    return extras;
}

// The link's start: the account's own domain addresses the prefix as its root.
QString linkBase(const QVFWCloudManager &cloud, bool useSSL)
{
    const QString scheme = useSSL ? QStringLiteral("https") : QStringLiteral("http");
    // The literal is the manager's customDomainField; a true bool or a non-zero number selects the
    // custom-domain form.
    if (cloud.connection().value(QStringLiteral("fwcloud_customDomain")).toBool())
        return QStringLiteral("%1://%2/").arg(scheme, cloud.domain());
    return QStringLiteral("%1://%2/%3").arg(scheme, cloud.domain(), cloud.s3_path());
}

void uploadFile(const Transfer &transfer, const QString &link, const QString &mimeType)
{
    TransportJob &job = *transfer.job;
    const UploadValues &values = job.values();
    const std::optional<QString> copy = job.stageCopy();
    // Without a staged copy nothing is sent.
    if (!copy)
        return;
    job.transferStarted();
    setObjectHeaders(transfer, mimeType, false);
    // The key is the remote file name under the prefix, which matches the link that startTransfer
    // built. The record's two links are both the file's link.
    putFile(transfer, *copy, values.remoteFileName(), fileFailureTitle,
            {QVFWCloudManager::type, values.remoteFileName(), link, link, *copy, recordExtras(*transfer.cloud, {})});
}

// The page first, under the folder's name; then the file inside the folder. Never both at once.
void uploadWithLandingPage(const Transfer &transfer, const QString &folder, const QString &link,
                           const QString &mimeType)
{
    TransportJob &job = *transfer.job;
    const UploadValues &values = job.values();
    const QString fileLink = link + QLatin1Char('/') + values.remoteFileName();
    const QString page = LandingPageBuilder::fill(values.landingTemplate, values, {fileLink, fileLink, fileLink, link},
                                                  LandingPageBuilder::Order::LinksFirst);
    const std::optional<QString> staged = job.stageLandingPage(folder, page);
    if (!staged)
        return;
    job.transferStarted();
    setObjectHeaders(transfer, htmlContentType, true);
    const TransportJob::Result result{QVFWCloudManager::type,
                                      values.remoteFileName(),
                                      link,
                                      fileLink,
                                      values.uploadFile,
                                      recordExtras(*transfer.cloud, folder)};
    // The page's index.html goes to the bare folder key, so the folder's link itself serves the
    // page; this put reports no progress.
    transfer.s3->putObjectWithFile(
        *staged + QStringLiteral("/index.html"), transfer.prefix + folder, {},
        [transfer, folder, mimeType, result](const HttpResponse &) {
            if (transfer.job->aborted())
                return;
            // Signing reads the whole file: not on the main thread, where this answer arrives.
            Dispatch::global(Dispatch::Priority::Low, [transfer, folder, mimeType, result] {
                // Headers go back from the page's HTML type and landing flag before the file's
                // request is built. This tag covers the page object; putFile's success tags the
                // file's own key.
                setObjectHeaders(transfer, mimeType, false);
                startExpiryTag(transfer, transfer.prefix + folder);
                putFile(transfer, transfer.job->values().uploadFile,
                        folder + QLatin1Char('/') + transfer.job->values().remoteFileName(), fileFailureTitle,
                        result);
            });
        },
        failureStep(transfer, pageFailureTitle));
}

// With keys that are valid now: the S3 client, the link, then the transfer.
void startTransfer(const std::shared_ptr<TransportJob> &job, const QVFWCloudManager &cloud,
                   const QVFWCloudManager::Status &status)
{
    // Key, secret and session token are read once here, from the record and the keychain, for this
    // whole transfer.
    const UploadValues &values = job->values();
    const Transfer transfer{job,
                            std::make_shared<QVFWCloudManager>(cloud),
                            std::make_shared<QVS3Manager>(cloud.aws_access_key_id(), cloud.aws_secret_access_key()),
                            cloud.aws_session_token(),
                            status.tagXML,
                            cloud.s3_path()};
    QVS3RequestSerializer &serializer = transfer.s3->requestSerializer();
    // The S3 host comes from s3_location, with path-style addressing under the bucket and HTTPS
    // always, whatever status.useSSL says.
    serializer.setRegion(cloud.s3_location());
    serializer.setUseNoSubdomain(true);
    serializer.setBucket(cloud.s3_bucket());
    serializer.setUseSSL(true);
    serializer.setUseReducedRedundancy(false);
    // Headers from the service become default values of every request, each value converted to a
    // string.
    for (auto header = status.headers.cbegin(); header != status.headers.cend(); ++header) {
        FW_LOG_INFO(QStringLiteral("Setting header %1 => %2").arg(header.key(), header.value().toString()));
        serializer.setValue(header.value().toString(), header.key());
    }
    // Progress reports stop while S3 takes nothing; the client watches the engine's abort itself.
    transfer.s3->setAbortFlag(&job->abortFlag());

    const QString folder = RemoteNaming::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename));
    // In landing-page mode the link ends in the folder, which is the original name without its
    // extension, prepared for remote use; otherwise it ends in the remote file name.
    const QString link = linkBase(cloud, status.useSSL) + (values.landingPage ? folder : values.remoteFileName());
    job->setLink(link);
    if (values.copyEarly)
        job->copyLinkEarly();
    // The type is judged from the extension alone, and "; charset=utf-8" is appended for every
    // type, e.g. "image/png; charset=utf-8".
    const QString mimeType =
        QMimeDatabase().mimeTypeForFile(values.uploadFile, QMimeDatabase::MatchExtension).name()
        + QStringLiteral("; charset=utf-8");
    if (values.landingPage)
        uploadWithLandingPage(transfer, folder, link, mimeType);
    else
        uploadFile(transfer, link, mimeType);
}

}

// Runs on the caller's thread as far as startTransfer. The order matters: the status may update
// domain and storage in the record, so keys are checked after it, and the transfer uses a manager
// read back from the store.
void QVFWCloudTransport::upload(const std::shared_ptr<TransportJob> &job)
{
    const UploadValues &values = job->values();
    ConnectionStore &store = job->connectionStore();
    std::optional<QVFWCloudManager> cloud = QVFWCloudManager::initWithConnection(values.connection, &store);
    if (!cloud) {
        job->fail(statusFailureTitle, QStringLiteral("The file could not be uploaded to %1: Wrong connection")
                                          .arg(serviceName));
        return;
    }
    const QVFWCloudManager::Status status =
        cloud->checkStatus(QFileInfo(values.uploadFile).fileName(), job->screenshot().value_or(false));
    if (status.error) {
        job->fail(statusFailureTitle, QStringLiteral("The file could not be uploaded to %1: %2")
                                          .arg(serviceName, status.error->description));
        return;
    }
    if (!cloud->hasValidCredentials()) {
        FW_LOG_INFO(QStringLiteral("FWCloud: Invalid credentials, updating..."));
        // Keys are fetched only when they are missing or expired. A reply without keys is no error
        // here but fails the check below.
        if (const std::optional<Error> error = cloud->fetchUploadKeys()) {
            job->fail(statusFailureTitle, keysFailureText.arg(error->description));
            return;
        }
    }
    // The record as the status and the keys left it.
    const std::optional<QVFWCloudManager> stored =
        QVFWCloudManager::initWithConnection(job->connectionWithKey(values.connectionKey), &store);
    // Reading back from the store also confirms that the saves arrived; hasValidCredentials reads
    // the keychain secrets again.
    if (!stored || !stored->hasValidCredentials()) {
        FW_LOG_ERROR(QStringLiteral("Failed to obtain valid credentials"));
        job->fail(QStringLiteral("Ferrywing failed to obtain upload credentials from Ferrywing Cloud."),
                  QStringLiteral("This should never happen. Please check out the log files and consult Ferrywing "
                                 "support. Thanks."));
        return;
    }
    FW_LOG_INFO(QStringLiteral("FWCloud: Valid credentials, starting upload process..."));
    // The status passed on still carries the headers, tag and useSSL read before any key fetch.
    startTransfer(job, *stored, status);
}

void QVFWCloudTransport::testConnection(const ConnectionTarget &)
{
}

void QVFWCloudTransport::deleteUpload(const DeleteTarget &target)
{
    // Returns at once; the delete and its reporting run on a low-priority global queue with a copy
    // of the target.
    Dispatch::global(Dispatch::Priority::Low, [target] { runDelete(target); });
}

QList<QVTransport::DeletePart> QVFWCloudTransport::deleteParts(const QVariantMap &record) const
{
    return landingPageThenFile(record);
}

QString QVFWCloudTransport::noNetworkText(const QVariantMap &) const
{
    return QStringLiteral("Ferrywing requires a working Internet connection to delete files from Ferrywing Cloud.");
}

void QVFWCloudTransport::runDelete(const DeleteTarget &target)
{
    std::optional<QVFWCloudManager> cloud =
        QVFWCloudManager::initWithConnection(target.connection, &target.frame->host().connectionStore());
    // A record of another type ends the delete silently, with only the frame's cleanup.
    if (!cloud) {
        target.frame->cleanup();
        return;
    }
    // The service's delete does not use the keys; it is fetched here as for an upload all the same.
    if (!cloud->hasValidCredentials()) {
        FW_LOG_INFO(QStringLiteral("FWCloud: Invalid credentials, updating..."));
        if (const std::optional<Error> error = cloud->fetchUploadKeys()) {
            Alert::show({QStringLiteral("An error occurred!"), keysFailureText.arg(error->description)});
            // After a key failure the frame is marked aborted and then cleaned up, after the alert
            // has been shown.
            target.frame->setAbortUpload(true);
            target.frame->cleanup();
            return;
        }
    }
    // deleteFile adds the account's prefix and encodes the name; any error is logged and reported
    // as a failed delete.
    if (const std::optional<Error> error = cloud->deleteFile(target.target)) {
        FW_LOG_ERROR(QStringLiteral("FWCloud: Error while deleting %1: %2").arg(target.target, error->description));
        TransportReport::deleteFailed(QStringLiteral("An error occurred!"),
                                      QStringLiteral("The shared file could not be deleted from %1: %2")
                                          .arg(serviceName, error->description));
        return;
    }
    TransportReport::deleteSucceeded(
        *target.outcome,
        QStringLiteral("The shared file has been successfully deleted from %1.").arg(serviceName));
}
