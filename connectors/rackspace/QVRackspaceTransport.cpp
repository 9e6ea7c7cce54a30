/*
 * Uploads to Cloud Files containers, tests the connection and deletes uploads. Each operation
 * first reads the API key from the keychain, builds an RSClient from the connection's fields, and
 * looks the container up with RSContainerLookup. Upload and test require a CDN-enabled container;
 * delete asks with Cdn::AnyListed. The CDN container, alias and SSL flag give the link base.
 * Upload then sends either the file alone or a landing page plus the file under a folder. The test
 * sends a randomly named HTML page and copies its link. Delete removes the object, reports
 * success, and then purges the CDN copy.
 */
#include "connectors/rackspace/QVRackspaceTransport.h"

#include "connectors/ConnectorRules.h"
#include "connectors/ConnectorSecret.h"
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/rackspace/RSClient.h"
#include "connectors/rackspace/RSContainerLookup.h"
#include "connectors/rackspace/RackspaceConnector.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/landing/LandingPageBuilder.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/contract/TestConnectionPage.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/contract/TransportReport.h"
#include "upload/contract/TransportJob.h"
#include "upload/UploadStrings.h"

#include <QFile>
#include <QMimeDatabase>

// upload's progress callback passes this icon step of 10.
const ConnectorRules QVRackspaceTransport::rules{QStringLiteral("Cloud Files"), 10, false};

namespace {

using Step = RSContainerLookup::Step;

const QString htmlContentType = QStringLiteral("text/html");
const QString unableToUploadTitle = QStringLiteral("Unable to upload file to Cloud Files.");
const QString notAuthenticatedText =
    QStringLiteral("Ferrywing was unable to authenticate with Rackspace. Please make sure your username and API key "
                   "are correct, and you selected the correct Rackspace region.");
const QString outageText = QStringLiteral("Ferrywing was unable to upload the file to Rackspace Cloud Files. This "
                                          "could be due to a temporary outage. Please try again later.");
const QString missingContainerFormat =
    QStringLiteral("The given container '%1' does not exist in your Rackspace Cloud Files containers.");
const QString missingCdnContainerFormat =
    QStringLiteral("The given container '%1' does not exist in your Rackspace Cloud Files Public CDN containers.");
const QString deleteFailedTitle = QStringLiteral("Unable to delete file from Rackspace Cloud Files.");
// The test file's name gets 5 random characters, as in "test-connection-XXXXX.html".
constexpr int testNameRandomLength = 5;

// The connection's fields, read once. The region "uk" selects the UK provider; any other value, or
// none, selects the US one.
struct RackspaceConnection
{
    explicit RackspaceConnection(const QVariantMap &connection)
        : username(connection.value(RackspaceFields::username).toString()),
          container(connection.value(RackspaceFields::container).toString()),
          alias(connection.value(RackspaceFields::alias).toString()),
          ssl(connection.value(RackspaceFields::ssl).toBool()),
          provider(connection.value(RackspaceFields::region).toString() == QStringLiteral("uk")
                       ? RSClient::unitedKingdom
                       : RSClient::unitedStates)
    {
    }

    // Each call builds a new client with the given API key.
    RSClient client(const QString &apiKey) const { return RSClient(provider, username, apiKey); }

    QString username;
    QString container;
    QString alias;
    bool ssl;
    int provider;
};

// By the extension, without a charset.
QString fileContentType(const QString &path)
{
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

// The alert of an upload whose lookup stopped: its title and text.
std::pair<QString, QString> uploadFailure(const RSContainerLookup::Result &lookup, const QString &container,
                                          bool landingPage)
{
    // A failed authentication keeps the service's error. A missing container names the CDN list
    // when a landing page was asked for. Every other step is treated as an outage.
    switch (lookup.step) {
    case Step::Authentication:
        return {notAuthenticatedText, lookup.errorDescription()};
    case Step::ContainerMissing:
        return {unableToUploadTitle, (landingPage ? missingCdnContainerFormat : missingContainerFormat).arg(container)};
    case Step::CdnContainerMissing:
        return {unableToUploadTitle, missingCdnContainerFormat.arg(container)};
    default:
        return {outageText, lookup.errorDescription()};
    }
}

// A failure the service reported is silent once the user aborted; a container that is not there is always told.
void failLookup(TransportJob &job, const RSContainerLookup::Result &lookup, const QString &container)
{
    // A missing container is reported even after an abort. Any other failure is skipped after an
    // abort and is logged otherwise.
    const bool missing = lookup.step == Step::ContainerMissing || lookup.step == Step::CdnContainerMissing;
    if (!missing && job.aborted())
        return;
    if (!missing)
        FW_LOG_INFO(QStringLiteral("error: %1").arg(lookup.errorDescription()));
    // The job's landing-page flag picks the missing-container wording.
    const auto [message, text] = uploadFailure(lookup, container, job.values().landingPage);
    job.fail(message, text);
}

// False when the upload has ended: failed with an alert, or aborted without one.
bool stored(TransportJob &job, const std::optional<RSClient::Failure> &failure)
{
    // Without a failure the upload goes on only if it was not aborted meanwhile. A failure after
    // an abort ends the upload silently; any other failure fails the job with the outage text.
    if (!failure)
        return !job.aborted();
    if (job.aborted())
        return false;
    FW_LOG_INFO(QStringLiteral("error: %1").arg(failure->description()));
    job.fail(outageText, failure->description());
    return false;
}

// Reports bytes sent out of the total, rounded down, with the transport's icon step; the job is
// held by the callback's own shared pointer.
HttpClient::UploadProgress progressHandler(const std::shared_ptr<TransportJob> &job)
{
    return [job](qint64 sent, qint64 total) {
        job->reportProgress(sent, total, TransportJob::Rounding::Truncate, QVRackspaceTransport::rules.iconStep);
    };
}

void uploadWithoutPage(const std::shared_ptr<TransportJob> &job, RSClient &client, const QString &container,
                       const QString &base)
{
    const UploadValues &values = job->values();
    // For example, base B and remote name a.png give the link B/a.png. The link is set before
    // staging so that copyLinkEarly can copy it before any transfer.
    const QString link = base + QLatin1Char('/') + values.remoteFileName();
    job->setLink(link);
    if (values.copyEarly)
        job->copyLinkEarly();
    const std::optional<QString> copy = job->stageCopy();
    if (!copy)
        return;
    job->transferStarted();
    // The content type comes from the staged copy's extension; the object is named after the
    // remote file name.
    RSStorageObject file{values.remoteFileName(), fileContentType(*copy), {}};
    if (!stored(*job, client.uploadObject(container, file, *copy, progressHandler(job))))
        return;
    // Without a page, the link and the direct link are the same URL, and the record adds no fields
    // of its own.
    job->complete({RackspaceFields::type, values.remoteFileName(), link, link, *copy, {}});
}

// The page lies at the top of the container under the folder's name, the file under the folder: the page reaches it
// by a relative address. The file goes from the upload file itself.
void uploadWithPage(const std::shared_ptr<TransportJob> &job, RSClient &client, const QString &container,
                    const QString &base)
{
    const UploadValues &values = job->values();
    // The folder is the original file name without its extension, run through prepareFilename;
    // "Report.pdf" goes in as "Report".
    const QString folder = RemoteNaming::prepareFilename(RemoteNaming::deletingPathExtension(values.originalFilename));
    // With folder F and remote name n, the file becomes object F/n, the link B/F, and the direct
    // link B/F/n.
    const QString fileName = folder + QLatin1Char('/') + values.remoteFileName();
    const QString link = base + QLatin1Char('/') + folder;
    const QString directLink = base + QLatin1Char('/') + fileName;
    job->setLink(link);
    if (values.copyEarly)
        job->copyLinkEarly();
    const QString page = LandingPageBuilder::fill(values.landingTemplate, values,
                                                  {fileName, fileName, directLink, link},
                                                  LandingPageBuilder::Order::LinksFirst);
    // The staged landing page is a directory whose index.html is sent; nullopt ends the upload
    // here.
    const std::optional<QString> staged = job->stageLandingPage(folder, page);
    if (!staged)
        return;
    job->transferStarted();
    // The page is stored as an object named just by the folder, with type text/html, so that the
    // link B/F serves it.
    RSStorageObject pageObject{folder, htmlContentType, {}};
    // The page goes up first and without progress, so the progress shown covers the file alone.
    if (!stored(*job, client.uploadObject(container, pageObject, *staged + QStringLiteral("/index.html"))))
        return;
    RSStorageObject file{fileName, fileContentType(values.uploadFile), {}};
    // The file is sent from the job's upload file, not from a staged copy.
    if (!stored(*job, client.uploadObject(container, file, values.uploadFile, progressHandler(job))))
        return;
    // The record keeps the folder under CoreStrings::landingPageFolder, beside the remote name.
    job->complete({RackspaceFields::type,
                   values.remoteFileName(),
                   link,
                   directLink,
                   values.uploadFile,
                   {{CoreStrings::landingPageFolder, folder}}});
}

// The test's report of a lookup that stopped: its text and the original error.
std::pair<QString, QString> testFailure(const RSContainerLookup::Result &lookup, const QString &container)
{
    // A failed listing of containers or of CDN containers gets its own text. Every step not named
    // here, CdnContainerMissing included, reports the CDN container as missing and asks for a
    // public container.
    switch (lookup.step) {
    case Step::Authentication:
        return {notAuthenticatedText, lookup.errorDescription()};
    case Step::ContainerListing:
        return {QStringLiteral("Ferrywing was unable to find any Rackspace Cloud Files containers."),
                lookup.errorDescription()};
    case Step::ContainerMissing:
        return {missingContainerFormat.arg(container), lookup.errorDescription()};
    case Step::CdnListing:
        return {QStringLiteral("Ferrywing was unable to query the Rackspace API for Public CDN containers. Please try "
                               "again later."),
                lookup.errorDescription()};
    default:
        return {missingCdnContainerFormat.arg(container),
                QStringLiteral("Please make sure you created a Public (CDN Enabled) container at Rackspace.")};
    }
}

// The menu-bar icon shows the error before the report appears.
void reportTestFailure(const QString &text, const QString &originalError = {})
{
    MenuBarIcon::setStatus(UploadStrings::menuError);
    TransportReport::testFailure(text, originalError);
}

// The delete's alert text for a lookup that stopped.
QString deleteFailure(const RSContainerLookup::Result &lookup, const QString &container)
{
    // A missing container is described by name; any other failure shows the lookup's own error
    // description.
    switch (lookup.step) {
    case Step::ContainerMissing:
        return missingContainerFormat.arg(container);
    case Step::CdnContainerMissing:
        return missingCdnContainerFormat.arg(container);
    default:
        return lookup.errorDescription();
    }
}

}

void QVRackspaceTransport::upload(const std::shared_ptr<TransportJob> &job)
{
    // A keychain error fails the job before any request goes out.
    const ConnectorSecret secret = ConnectorSecret::read(job->values().connection, RackspaceConnector::secretKind);
    if (!secret.keychainError.isEmpty()) {
        job->fail(unableToUploadTitle, secret.keychainError);
        return;
    }
    const RackspaceConnection connection(job->values().connection);
    RSClient client = connection.client(secret.value);
    const RSContainerLookup::Result lookup =
        RSContainerLookup::find(client, connection.container, RSContainerLookup::Cdn::MustBeEnabled);
    if (lookup.step != Step::Found) {
        failLookup(*job, lookup, connection.container);
        return;
    }
    // The link base is worked out once and shared by both upload paths.
    const QString base = RSContainerLookup::linkBase(lookup.cdnContainer, connection.alias, connection.ssl);
    if (job->values().landingPage)
        uploadWithPage(job, client, connection.container, base);
    else
        uploadWithoutPage(job, client, connection.container, base);
}

void QVRackspaceTransport::testConnection(const ConnectionTarget &target)
{
    Dispatch::global(Dispatch::Priority::Low, [target] { runTest(target); });
}

void QVRackspaceTransport::runTest(const ConnectionTarget &target)
{
    const ConnectorSecret secret = ConnectorSecret::read(target.connection, RackspaceConnector::secretKind);
    if (!secret.keychainError.isEmpty()) {
        reportTestFailure(ConnectorSecret::unavailableText, secret.keychainError);
        return;
    }
    const RackspaceConnection connection(target.connection);
    RSClient client = connection.client(secret.value);
    const RSContainerLookup::Result lookup =
        RSContainerLookup::find(client, connection.container, RSContainerLookup::Cdn::MustBeEnabled);
    if (lookup.step != Step::Found) {
        // Same rule as failLookup: a missing container is always reported, and any other failure
        // only when the frame was not aborted.
        if (lookup.step == Step::ContainerMissing || lookup.step == Step::CdnContainerMissing
            || !target.frame->abortUpload()) {
            const auto [text, originalError] = testFailure(lookup, connection.container);
            reportTestFailure(text, originalError);
        }
        return;
    }
    // An empty path means the test page could not be written.
    const QString page = TestConnectionPage::writeToTemporaryFile();
    if (page.isEmpty()) {
        reportTestFailure(TestConnectionPage::unwritableText);
        return;
    }
    RSStorageObject object{
        QStringLiteral("test-connection-%1.html").arg(RemoteNaming::genRandStringLength(testNameRandomLength)),
        htmlContentType,
        {}};
    const std::optional<RSClient::Failure> failure = client.uploadObject(connection.container, object, page);
    // The temporary page is removed before the abort check, so it is deleted on every path.
    QFile::remove(page);
    if (target.frame->abortUpload())
        return;
    if (failure) {
        reportTestFailure(QStringLiteral("Ferrywing was unable to upload the test file to Rackspace Cloud Files. "
                                         "This could be due to a temporary outage. Please try again later."),
                          failure->description());
        return;
    }
    MenuBarIcon::setStatus(UploadStrings::menuSuccess);
    TransportReport::testSuccess(TestConnectionPage::uploadedText);
    // The copied link is the link base, a slash, and the test object's name.
    Pasteboard::setString(RSContainerLookup::linkBase(lookup.cdnContainer, connection.alias, connection.ssl)
                          + QLatin1Char('/') + object.name);
}

void QVRackspaceTransport::deleteUpload(const DeleteTarget &target)
{
    Dispatch::global(Dispatch::Priority::Low, [target] { runDelete(target); });
}

QList<QVTransport::DeletePart> QVRackspaceTransport::deleteParts(const QVariantMap &record) const
{
    // The landing page, if the record has one, is deleted first, then the file.
    return landingPageThenFile(record);
}

QString QVRackspaceTransport::noNetworkText(const QVariantMap &) const
{
    return QStringLiteral(
        "Ferrywing requires a working Internet connection to delete files from Rackspace Cloud Files.");
}

void QVRackspaceTransport::runDelete(const DeleteTarget &target)
{
    const ConnectorSecret secret = ConnectorSecret::read(target.connection, RackspaceConnector::secretKind);
    if (!secret.keychainError.isEmpty()) {
        TransportReport::deleteFailed(ConnectorSecret::unavailableText, secret.keychainError);
        return;
    }
    const RackspaceConnection connection(target.connection);
    RSClient client = connection.client(secret.value);
    const RSContainerLookup::Result lookup =
        RSContainerLookup::find(client, connection.container, RSContainerLookup::Cdn::AnyListed);
    if (lookup.step != Step::Found) {
        TransportReport::deleteFailed(deleteFailedTitle, deleteFailure(lookup, connection.container));
        return;
    }
    // target.target is the object name taken from the record.
    if (const std::optional<RSClient::Failure> failure = client.deleteObject(connection.container, target.target)) {
        TransportReport::deleteFailed(
            deleteFailedTitle,
            QStringLiteral("The shared file could not be deleted from Rackspace Cloud Files: %1")
                .arg(failure->description()));
        return;
    }
    // Success is reported once the object is deleted, so the outcome of the CDN purge only reaches
    // the log.
    TransportReport::deleteSucceeded(
        *target.outcome,
        QStringLiteral("The shared file has been successfully deleted from %1.")
            .arg(QVRackspaceTransport::rules.serviceName));
    // The object is gone; a copy the CDN still serves is purged on a best-effort basis.
    if (const std::optional<RSClient::Failure> purge = client.purgeCDNObject(lookup.cdnContainer.name, target.target))
        FW_LOG_INFO(QStringLiteral("Failed to purge object from CDN: %1").arg(purge->description()));
    else
        FW_LOG_INFO(QStringLiteral("Object successfully purged from CDN"));
}
