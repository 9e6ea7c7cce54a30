/*
 * Uploads files to an Azure Blob Storage container, tests a connection by sending a small page,
 * and deletes uploaded blobs. Each entry point first builds the container from the connection
 * record and its keychain SAS token through container(); a missing secret or an unusable address
 * ends the work there. Uploads name blobs after the original file's stem. With a landing page, the
 * page goes up as the stem blob first and the file under "stem/name" after it. Links are set
 * before any transfer starts. Tests and deletes run on a low-priority global queue and report
 * through TransportReport and the menu bar icon.
 */
#include "connectors/azure/QVAzureTransport.h"

#include "connectors/azure/AzureFields.h"
#include "connectors/ConnectorRules.h"
#include "connectors/ConnectorSecret.h"
#include "connectors/azure/AzureBlobContainer.h"
#include "connectors/azure/AzureConnector.h"
#include "connectors/azure/AzureHosts.h"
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
#include <QMimeDatabase>

// progressHandler reads iconStep and abortStopsTransfer from these rules, and runDelete reads
// serviceName.
const ConnectorRules QVAzureTransport::rules{QStringLiteral("Azure"), 1, false};

namespace {

using Failure = AzureBlobContainer::Failure;

const QString htmlContentType = QStringLiteral("text/html");
const QString notConnectedText = QStringLiteral("Ferrywing was unable to connect to Azure with the given credentials");
const QString notDeletedText = QStringLiteral("The shared file could not be deleted from Azure.");
const QString landingPageFolderKey = QStringLiteral("landingPageFolder");
// Random characters in the test blob's name, "test-connection-XXXXX.html", so tests are unlikely
// to reuse a name.
constexpr int testNameRandomLength = 5;

// By the extension, without a charset.
QString fileContentType(const QString &path)
{
    // MatchExtension decides by the name alone, without reading the file. An unknown extension
    // gives the database's default type name.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

void setPropertiesAndLog(AzureBlobContainer &container, const QString &blob, const QString &contentType)
{
    // A failed property update is only logged; both callers go on to complete or report success
    // regardless.
    if (const std::optional<Failure> failure = container.setContentType(blob, contentType))
        FW_LOG_ERROR(QStringLiteral("Failed to update properties: %1").arg(failure->description));
}

// The failure of a transfer; silent after an abort.
void fail(TransportJob &job, const Failure &failure)
{
    // After an abort the job wants no end, so neither the log nor the failure is reported.
    if (job.aborted())
        return;
    FW_LOG_ERROR(QStringLiteral("Failed to upload to Azure: %1").arg(failure.description));
    job.fail(QStringLiteral("Unable to upload file to Azure"), failure.shownText());
}

// Counted in blocks. The transfer runs on after an abort unless the rules say otherwise; the job ignores its end.
AzureBlobContainer::BlockProgress progressHandler(const std::shared_ptr<TransportJob> &job,
                                                  AzureBlobContainer &container)
{
    // The container is captured by reference and must outlive the handler; sendFile uses it only
    // inside its uploadBlockBlob call.
    return [job, &container](qint64 estimatedBlocks, qint64 blocksSent) {
        // A false return means the job no longer wants the transfer; blocks sent and estimated are
        // passed as done and total, rounded by truncation.
        const bool goOn = job->reportProgress(blocksSent, estimatedBlocks, TransportJob::Rounding::Truncate,
                                              QVAzureTransport::rules.iconStep);
        if (!goOn && QVAzureTransport::rules.abortStopsTransfer)
            container.cancelAllOperations();
    };
}

// Sends the file as the blob, sets its type again and completes the upload.
void sendFile(const std::shared_ptr<TransportJob> &job, AzureBlobContainer &container, const QString &blob,
              const QString &localFile, const TransportJob::Result &result)
{
    // The type is taken from the extension of values().uploadFile, whichever path localFile is.
    const QString contentType = fileContentType(job->values().uploadFile);
    if (const std::optional<Failure> failure =
            container.uploadBlockBlob(blob, localFile, contentType, progressHandler(job, container))) {
        fail(*job, *failure);
        return;
    }
    // The type is set a second time through a separate properties call; a failure there only logs,
    // and the upload still completes.
    setPropertiesAndLog(container, blob, contentType);
    // An abort during the transfer leaves the job without a completion.
    if (!job->aborted())
        job->complete(result);
}

void uploadWithoutPage(const std::shared_ptr<TransportJob> &job, AzureBlobContainer &container, const QString &stem)
{
    const UploadValues &values = job->values();
    // The blob name is withExtension(stem), so its link is known before anything is staged or
    // sent.
    const QString blob = values.withExtension(stem);
    const QString link = container.linkFor(blob);
    job->setLink(link);
    // Copying early works because the link depends only on the blob name.
    if (values.copyEarly)
        job->copyLinkEarly();
    // With no staged copy, the upload stops here with nothing further reported by this code.
    const std::optional<QString> copy = job->stageCopy();
    if (!copy)
        return;
    job->transferStarted();
    // Without a page, the shown link and the direct link are the same blob address, and the record
    // gets no landing-page folder.
    sendFile(job, container, blob, *copy, {AzureFields::type, blob, link, link, *copy, {}});
}

// The page under the stem, then the file under the page; one after the other.
void uploadWithPage(const std::shared_ptr<TransportJob> &job, AzureBlobContainer &container, const QString &stem,
                    const QString &containerName)
{
    const UploadValues &values = job->values();
    // link is the stem's address, and directLink appends "/" and the remote file name, e.g. link +
    // "/report.pdf".
    const QString link = container.linkFor(stem);
    const QString directLink = link + QLatin1Char('/') + values.remoteFileName();
    job->setLink(link);
    if (values.copyEarly)
        job->copyLinkEarly();
    // Container-relative path, e.g. "/photos/report/report.pdf", filled into the template twice
    // along with both links.
    const QString path = QStringLiteral("/%1/%2/%3").arg(containerName, stem, values.remoteFileName());
    const QString page = LandingPageBuilder::fill(values.landingTemplate, values, {path, path, directLink, link},
                                                  LandingPageBuilder::Order::LinksFirst);
    // The page is written to a local folder first; if no folder comes back, the upload stops here.
    const std::optional<QString> folder = job->stageLandingPage(stem, page);
    if (!folder)
        return;
    job->transferStarted();
    // The page blob is uploaded without a progress handler, so progress counts only the file.
    if (const std::optional<Failure> failure =
            container.uploadBlockBlob(stem, *folder + QStringLiteral("/index.html"), htmlContentType)) {
        fail(*job, *failure);
        return;
    }
    // An abort between the two uploads skips the file, and the page blob stays in the container.
    if (job->aborted())
        return;
    // The file goes under the page's stem, and the record keeps the stem under landingPageFolder.
    sendFile(job, container, stem + QLatin1Char('/') + values.remoteFileName(), values.uploadFile,
             {AzureFields::type,
              values.remoteFileName(),
              link,
              directLink,
              values.uploadFile,
              {{landingPageFolderKey, stem}}});
}

}

std::shared_ptr<AzureBlobContainer> QVAzureTransport::container(const QVariantMap &connection, QString *failure)
{
    // The SAS token is read under the "azure" secret kind. A keychain error is returned as the
    // failure text without being logged here.
    const ConnectorSecret sas = ConnectorSecret::read(connection, AzureConnector::secretKind);
    if (!sas.keychainError.isEmpty()) {
        *failure = sas.keychainError;
        return nullptr;
    }
    Failure invalid;
    // The address combines account, container, token and host suffix; fromUrl fills invalid when
    // it cannot make a container.
    std::shared_ptr<AzureBlobContainer> made = AzureBlobContainer::fromUrl(
        AzureBlobContainer::containerUrl(connection.value(AzureFields::storageAccount).toString(),
                                         connection.value(AzureFields::container).toString(), sas.value,
                                         AzureHosts::blobSuffix()),
        &invalid);
    // failure must be non-null, since both failing paths write to it.
    if (!made) {
        FW_LOG_ERROR(QStringLiteral("Failed to connect to Azure: %1").arg(invalid.description));
        *failure = invalid.description;
    }
    return made;
}

void QVAzureTransport::upload(const std::shared_ptr<TransportJob> &job)
{
    const UploadValues &values = job->values();
    QString failure;
    // The detailed failure text is dropped; the job shows the generic not-connected message.
    const std::shared_ptr<AzureBlobContainer> made = container(values.connection, &failure);
    if (!made) {
        job->fail(QStringLiteral("Unable to upload file to Azure"), notConnectedText);
        return;
    }
    // The stem is the original name without its extension, passed through prepareFilename; both
    // upload paths build their blob names from it.
    const QString stem = RemoteNaming::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename));
    if (values.landingPage)
        uploadWithPage(job, *made, stem, values.connection.value(AzureFields::container).toString());
    else
        uploadWithoutPage(job, *made, stem);
}

void QVAzureTransport::testConnection(const ConnectionTarget &target)
{
    // Returns at once; the test runs on a low-priority global queue with its own copy of target.
    Dispatch::global(Dispatch::Priority::Low, [target] { runTest(target); });
}

void QVAzureTransport::runTest(const ConnectionTarget &target)
{
    QString failure;
    const std::shared_ptr<AzureBlobContainer> made = container(target.connection, &failure);
    if (!made) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(notConnectedText, failure);
        return;
    }
    const QString blob =
        QStringLiteral("test-connection-%1.html").arg(RemoteNaming::genRandStringLength(testNameRandomLength));
    const QString page = TestConnectionPage::writeToTemporaryFile();
    // An empty path means the temporary page could not be written.
    if (page.isEmpty()) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(TestConnectionPage::unwritableText);
        return;
    }
    const std::optional<Failure> uploadFailure = made->uploadBlockBlob(blob, page, htmlContentType);
    // The temporary page is removed before any result is reported, on success and on failure
    // alike.
    QFile::remove(page);
    // An aborted test reports nothing, not even a failure, though the blob may already exist.
    if (target.frame->abortUpload())
        return;
    if (uploadFailure) {
        FW_LOG_ERROR(QStringLiteral("Failed to upload to Azure: %1").arg(uploadFailure->description));
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(uploadFailure->shownText(),
                                     QStringLiteral("Please make sure your credentials are still valid."));
        return;
    }
    setPropertiesAndLog(*made, blob, htmlContentType);
    if (target.frame->abortUpload())
        return;
    MenuBarIcon::setStatus(UploadStrings::menuSuccess);
    TransportReport::testSuccess(TestConnectionPage::uploadedText);
    // The test blob's link goes to the pasteboard, and the blob is left in the container.
    Pasteboard::setString(made->linkFor(blob));
}

void QVAzureTransport::deleteUpload(const DeleteTarget &target)
{
    // Like testConnection, the delete runs later on a low-priority global queue with a copy of
    // target.
    Dispatch::global(Dispatch::Priority::Low, [target] { runDelete(target); });
}

QList<QVTransport::DeletePart> QVAzureTransport::deleteParts(const QVariantMap &record) const
{
    return landingPageThenFile(record);
}

QString QVAzureTransport::noNetworkText(const QVariantMap &) const
{
    return QStringLiteral("Ferrywing requires a working Internet connection to delete files from Azure.");
}

void QVAzureTransport::runDelete(const DeleteTarget &target)
{
    QString failure;
    const std::shared_ptr<AzureBlobContainer> made = container(target.connection, &failure);
    if (!made) {
        TransportReport::deleteFailed(QStringLiteral("An error occurred!"), notDeletedText);
        return;
    }
    // target.target is the blob name. A container that cannot be built and a failed delete both
    // end in the same generic message.
    if (const std::optional<Failure> deleteFailure = made->deleteBlob(target.target)) {
        FW_LOG_ERROR(QStringLiteral("Failed to connect to Azure: %1").arg(deleteFailure->description));
        TransportReport::deleteFailed(QStringLiteral("An error occurred!"), notDeletedText);
        return;
    }
    // outcome is dereferenced without a check, so every DeleteTarget that reaches here must carry
    // one.
    TransportReport::deleteSucceeded(
        *target.outcome,
        QStringLiteral("The shared file has been successfully deleted from %1.")
            .arg(QVAzureTransport::rules.serviceName));
}
