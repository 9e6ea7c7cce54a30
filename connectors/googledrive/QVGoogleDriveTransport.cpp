/*
 * Sends files to Drive and deletes them again, each time through a GoogleDriveClient built from
 * the connection. upload stages a copy, sends it with progress that can cancel the transfer, and
 * records the Drive file identifier under fileIdKey. deleteParts later reads that identifier back,
 * and runDelete receives it as its target. testConnection and deleteUpload each queue their static
 * run function on a low-priority global queue, with the target copied into the task.
 */
#include "connectors/googledrive/QVGoogleDriveTransport.h"

#include "connectors/ConnectorRules.h"
#include "connectors/googledrive/GoogleDriveClient.h"
#include "connectors/googledrive/GoogleDriveFields.h"
#include "core/connections/ConnectionStore.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/contract/TestConnectionPage.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/contract/TransportReport.h"
#include "upload/UploadHost.h"
#include "upload/contract/TransportJob.h"
#include "upload/UploadStrings.h"

#include <QFile>

// transports read the service name and the icon step from these rules; here the progress callback
// passes an icon step of 10.
const ConnectorRules QVGoogleDriveTransport::rules{QStringLiteral("Google Drive"), 10, true};

namespace {

using Client = GoogleDriveClient;

// Gives empty text when there is no error, so the log line below still formats.
QString description(const std::optional<Error> &error)
{
    return error ? error->description : QString();
}

}

void QVGoogleDriveTransport::upload(const std::shared_ptr<TransportJob> &job)
{
    // Without a staged copy nothing is sent, and the job is left as stageCopy left it.
    const std::optional<QString> copy = job->stageCopy();
    if (!copy)
        return;
    job->transferStarted();
    Client client(job->values().connection, &job->connectionStore());
    // A shared file, an archive or a converted page is sent from where it lies, under its own name: Drive gets the
    // prepared one, the name the record keeps.
    const QString name = job->values().remoteFileName();
    // When reportProgress returns false, the client's upload ticket is cancelled, which ends
    // uploadFileAtPath early. The callback captures the client by reference, which holds because
    // it only runs within this call.
    const Client::UploadResult result = client.uploadFileAtPath(*copy, name, [&job, &client](double fraction) {
        // Whole percent of the bytes sent, the fraction cut off.
        constexpr qint64 scale = 1000000;
        // For example, a fraction of 0.4567 is reported as 456700 of 1000000.
        if (!job->reportProgress(qint64(fraction * scale), scale, TransportJob::Rounding::Truncate,
                                 QVGoogleDriveTransport::rules.iconStep))
            client.cancelUploadFileTicket();
    });
    // The abort is checked before the error, so a cancelled transfer ends without reporting the
    // error that the cancellation caused.
    if (job->aborted())
        return;
    if (result.error) {
        FW_LOG_ERROR(QStringLiteral("error: %1").arg(result.error->description));
        // The alert keeps a fixed title; its text is the client's message, a blank line, then the
        // error description.
        job->fail(QStringLiteral("Unable to upload file to Google Drive"),
                  result.text + QStringLiteral("\n\n") + result.error->description);
        return;
    }
    // The record holds the type, the name, the shared link, the direct link, the staged path and
    // the file identifier under fileIdKey, which deleteParts reads back.
    job->complete({GoogleDriveFields::type, name, result.link, result.directLink, *copy, {{fileIdKey, result.fileId}}});
}

void QVGoogleDriveTransport::testConnection(const ConnectionTarget &target)
{
    // The target is copied into the task, so it outlives the caller.
    Dispatch::global(Dispatch::Priority::Low, [target] { runTest(target); });
}

void QVGoogleDriveTransport::runTest(const ConnectionTarget &target)
{
    // An empty path means the test image could not be written.
    const QString page = TestConnectionPage::writeToTemporaryFile(TestConnectionPage::image);
    if (page.isEmpty()) {
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(TestConnectionPage::unwritableText);
        return;
    }
    Client client(target.connection, &target.frame->host().connectionStore());
    // The test sends no progress callback, so it cannot be cancelled from progress.
    const Client::UploadResult result = client.uploadFileAtPath(page, TestConnectionPage::imageName, {});
    // The temporary page is removed whatever the outcome, before anything is reported.
    QFile::remove(page);
    if (result.error) {
        // A failure that follows an abort is dropped silently; abortUpload's answer decides this.
        if (target.frame->abortUpload())
            return;
        MenuBarIcon::setStatus(UploadStrings::menuError);
        TransportReport::testFailure(result.text, result.error->description);
        return;
    }
    MenuBarIcon::setStatus(UploadStrings::menuSuccess);
    TransportReport::testSuccess(TestConnectionPage::uploadedText);
    // On success, the uploaded test file's link goes to the pasteboard.
    Pasteboard::setString(result.link);
}

void QVGoogleDriveTransport::deleteUpload(const DeleteTarget &target)
{
    Dispatch::global(Dispatch::Priority::Low, [target] { runDelete(target); });
}

QList<QVTransport::DeletePart> QVGoogleDriveTransport::deleteParts(const QVariantMap &record) const
{
    // A single part, the stored Drive identifier; a record without the key gives an empty
    // identifier.
    return {{record.value(fileIdKey).toString()}};
}

QString QVGoogleDriveTransport::noNetworkText(const QVariantMap &) const
{
    return QStringLiteral("Ferrywing requires a working Internet connection to delete files from Google Drive");
}

void QVGoogleDriveTransport::runDelete(const DeleteTarget &target)
{
    // Unlike upload and test, this client gets no connection store.
    Client client(target.connection);
    // Sign-in is checked before any request; when signed out, the frame is cleaned up after a
    // blocking alert instead of a delete report.
    if (!client.isSignedIn()) {
        Alert::run({QStringLiteral("You are no longer signed into Google Drive."),
                    QStringLiteral("It seems that you are no longer signed in to Google Drive. Please go to the "
                                   "connection preferences and sign in again.")});
        target.frame->cleanup();
        return;
    }
    // target.target is the identifier that deleteParts took from the record.
    const Client::DeleteResult result = client.deleteFileWithIdentifier(target.target);
    if (result.error) {
        // The alert keeps to a fixed text; the log keeps the reason.
        FW_LOG_ERROR(QStringLiteral("%1 %2").arg(result.text, description(result.error)));
        // The failure is shown only when the frame was not aborted; either way the reason has been
        // logged.
        if (!target.frame->abortUpload())
            TransportReport::deleteFailed(QStringLiteral("An error occurred!"),
                                          QStringLiteral("The shared file could not be deleted from Google Drive."));
        return;
    }
    // target.outcome must hold a value here, since it is dereferenced without a check.
    TransportReport::deleteSucceeded(
        *target.outcome,
        QStringLiteral("The shared file has been successfully deleted from Google Drive. It may take a short time "
                       "until the files are completely deleted."));
}
