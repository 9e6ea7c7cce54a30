/*
 * Prepares one upload off the main thread and hands it to a transport. run() fills UploadValues in
 * a fixed order. The item and its type come first, then settings, the remote name, the share mark
 * and the hash. Then it may convert a Markdown file to HTML in the staging folder, zip a folder,
 * and load the landing template. Each failing step shows an alert, has the engine clean up, and
 * ends run(). Abort checks between the long steps remove what was made. Only a fully prepared
 * upload is recorded as in progress and wrapped in an UploadJob for the transport of the
 * connection's type.
 */
#include "upload/engine/UploadPreparation.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"
#include "upload/items/FolderArchive.h"
#include "upload/landing/LandingPageTemplates.h"
#include "upload/naming/LocalPaths.h"
#include "upload/items/MarkdownPage.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/UploadEvents.h"
#include "upload/contract/QVTransport.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/naming/StringInflections.h"
#include "upload/landing/TypeIdentifiers.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadHost.h"
#include "upload/UploadSettings.h"
#include "upload/engine/UploadStaging.h"
#include "upload/UploadStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace {

// Used both in the staging file names and as the extension that replaces the item's once it is
// zipped or converted.
const QString zipExtension = QStringLiteral("zip");
const QString htmlExtension = QStringLiteral("html");
// Hashed in well under a millisecond.
constexpr qint64 hashedAtOnceBytes = 64 * 1024;

// Paths go into the log as file URLs.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

}

// Only the connection's fields are set here; run() fills every other value.
UploadPreparation::UploadPreparation(std::shared_ptr<UploadEngine> engine, const QVariantMap &connection,
                                     bool skipLandingPage, bool skipURLShortener)
    : m_engine(std::move(engine)), m_skipLandingPage(skipLandingPage), m_skipURLShortener(skipURLShortener)
{
    m_values.connection = connection;
    // A connection map without the key gives an empty key.
    m_values.connectionKey = connection.value(CoreStrings::key).toString();
    m_values.connectionType = ConnectorRegistry::connectionType(connection);
}

// The order matters. readSettings must precede nameRemoteFile, which reads landingPage and the
// randomize setting. hashItem runs before convertMarkdown, so the hash is of the Markdown source,
// not the generated page.
void UploadPreparation::run()
{
    readItem();
    readSettings();
    nameRemoteFile();
    markShareArchive();
    hashItem();
    // Only the extensions md and markdown are converted, and only when the Markdown setting is on.
    if (m_markdown && (m_values.extension == QLatin1String("md") || m_values.extension == QLatin1String("markdown")))
        convertMarkdown();
    // After a successful conversion itemPath is the generated page, so the existence check covers
    // that page rather than the source.
    if (stoppedByAbort() || !itemExists())
        return;
    // Only a folder item is zipped; a file goes on unchanged.
    if (QFileInfo(m_values.itemPath).isDir() && !zipFolder())
        return;
    if (stoppedByAbort() || !loadLandingTemplate())
        return;
    // Recording, resetting the percentage and dispatching happen only after every check has
    // passed, so a failed preparation never shows as running.
    recordInProgress();
    UploadEvents::resetUploadPercentage();
    dispatch();
}

void UploadPreparation::readItem()
{
    // itemPath and uploadFile start equal; conversion replaces both, while zipping replaces only
    // uploadFile and keeps itemPath on the folder.
    const QString path = m_engine->uploadPath();
    m_values.itemPath = path;
    m_values.uploadFile = path;
    m_values.originalComponents = path.split(QLatin1Char('/'));
    m_values.originalFilename = RemoteNaming::lastPathComponent(path);
    m_values.extension = RemoteNaming::pathExtension(m_values.originalFilename);

    // The type is judged by the file name alone, never by content. A name with no known extension
    // gets the database's default type, so all three flags stay false.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(m_values.originalFilename, QMimeDatabase::MatchExtension);
    m_values.typeIdentifier = TypeIdentifiers::forMimeType(type.name());
    m_values.isImage = type.name().startsWith(QLatin1String("image/"));
    // inherits() also accepts types derived from application/pdf, unlike the prefix tests beside
    // it.
    m_values.isPDF = type.inherits(QStringLiteral("application/pdf"));
    m_values.isMovie = type.name().startsWith(QLatin1String("video/"));
}

void UploadPreparation::readSettings()
{
    const SecureDefaults &settings = SecureDefaults::shared();
    m_markdown = settings.value(UploadSettings::markdown);
    // The caller's skip flag wins over the setting.
    m_values.shortener = !m_skipURLShortener && settings.value(UploadSettings::shortener);
    m_values.copyEarly = settings.value(UploadSettings::copyBeforeComplete);
    m_values.removeLegacyScreenshot = settings.value(UploadSettings::legacyScreenshotRemove);
    m_values.appendHash = settings.value(UploadSettings::appendFilehash);
    m_randomizeFilenames = settings.value(UploadSettings::randomizeFilenames);
    // A landing page needs all four: the setting on, the omit setting off, no skip from the
    // caller, and a connection type whose descriptor allows one.
    m_values.landingPage = settings.value(UploadSettings::landingPage) && !settings.value(CoreSettings::omitLandingPage)
                           && !m_skipLandingPage
                           && !ConnectorRegistry::shared().descriptor(m_values.connectionType).noLandingPage;
}

// With a landing page the random or dated part of the name goes to the page's folder; the file keeps its name.
void UploadPreparation::nameRemoteFile()
{
    // The extension is dropped here; the randomized slug form is used only together with a landing
    // page.
    const QString name = RemoteNaming::deletingPathExtension(m_values.originalFilename);
    m_values.remoteName = m_values.landingPage && m_randomizeFilenames > 0 ? StringInflections::slugalize(name)
                                                                           : RemoteNaming::prepareFilename(name);
}

// The local endpoint writes what the share extension sends into the program's private temporary folder.
void UploadPreparation::markShareArchive()
{
    // An item inside the temporary directory came from the share extension; the engine is told to
    // delete it after the upload.
    m_values.shared = LocalPaths::isInside(m_values.itemPath, FileLocations::temporaryDirectory());
    if (m_values.shared)
        m_engine->setDeleteZipAfterUpload(m_values.itemPath);
}

// Every item is hashed; "appendFilehash" only decides whether the hash reaches the copied link. The hash runs while
// the item is sent, unless the link copied as the transfer starts carries it, or the item is so small that hashing it
// costs less than the thread that would do it beside the transfer.
void UploadPreparation::hashItem()
{
    // A folder keeps the default ItemHash, whose result is empty.
    const QFileInfo item(m_values.itemPath);
    if (item.isDir())
        return;
    // With the 64 KiB limit, a 65,536-byte file is hashed before returning and a 65,537-byte one
    // on a thread. The exception is when the early-copied link must carry the hash.
    const bool hashFirst = (m_values.copyEarly && m_values.appendHash) || item.size() <= hashedAtOnceBytes;
    m_values.fileHash = hashFirst ? ItemHash::now(m_values.itemPath) : ItemHash::start(m_values.itemPath);
}

void UploadPreparation::convertMarkdown()
{
    // On any failure here the values stay untouched, so the Markdown file itself is uploaded.
    const std::optional<QByteArray> page = MarkdownPage::fromFile(m_values.itemPath);
    if (!page)
        return;
    const UploadStaging::Folder staging = m_engine->stagingFolder();
    if (staging.path.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Markdown to HTML conversion failed: %1").arg(staging.error));
        return;
    }
    // The page is named after the remote name, e.g. remote name "notes" gives
    // "<staging>/notes.html".
    const QString pagePath = staging.path + QLatin1Char('/') + m_values.remoteName + QLatin1Char('.') + htmlExtension;
    QFile file(pagePath);
    // A short write counts as a failure just like an open error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*page) != page->size()) {
        FW_LOG_ERROR(QStringLiteral("Markdown to HTML conversion failed: %1").arg(file.errorString()));
        return;
    }
    // Both paths move to the page, so the existence check and the transport see the HTML file;
    // converted marks the change.
    m_values.itemPath = pagePath;
    m_values.uploadFile = pagePath;
    m_values.extension = htmlExtension;
    m_values.converted = true;
}

bool UploadPreparation::itemExists()
{
    if (QFileInfo::exists(m_values.itemPath))
        return true;
    MenuBarIcon::setStatus(UploadStrings::menuError);
    // A missing item during a recording means the GIF conversion produced nothing, so the alert
    // names that instead.
    if (m_engine->recording()) {
        Alert::show(
            {QStringLiteral("Ferrywing was unable to convert the screen recording to a GIF"),
             QStringLiteral("Please make sure you followed the steps in the User Guide, and FFmpeg is installed.")});
    } else {
        Alert::show({QStringLiteral("Upload failed because the file does not exist anymore"),
                     QStringLiteral("Make sure Ferrywing is allowed to read the file to be uploaded.")});
    }
    m_engine->cleanupAfterFailure();
    return false;
}

bool UploadPreparation::zipFolder()
{
    FW_LOG_INFO(QStringLiteral("[ZIP] Detected 10.10.0 or later, using zipTo"));
    const UploadStaging::Folder staging = m_engine->stagingFolder();
    // The archive goes into the staging folder as the remote name plus ".zip".
    const QString archive = staging.path + QLatin1Char('/') + m_values.remoteName + QLatin1Char('.') + zipExtension;
    if (!staging.path.isEmpty())
        FW_LOG_INFO(QStringLiteral("[ZIP] Zipping %1 to %2").arg(fileUrl(m_values.itemPath), fileUrl(archive)));
    // An empty staging path and a failed zip take the same failure path.
    if (staging.path.isEmpty() || !FolderArchive::zipTo(m_values.itemPath, archive)) {
        // An abort removes the staging folder under the archive being written; the abort has ended the upload.
        if (stoppedByAbort())
            return false;
        m_engine->cleanupAfterFailure();
        // The menu-bar icon is refreshed once the alert is answered, whatever the answer.
        Alert::ask(
            {QStringLiteral("Ferrywing was unable to zip the folder. Please check log files for more information."),
             QStringLiteral("This should not happen, sorry about that. Please feel free to contact us about this.")},
            [](int) { CoreEvents::updateMenuBarIcon(); });
        return false;
    }
    // uploadFile points at the archive while itemPath still names the folder; isDirectory tells
    // later code which case it is.
    m_values.uploadFile = archive;
    m_values.extension = zipExtension;
    m_values.isDirectory = true;
    return true;
}

// Without a landing page no template is needed, so this always succeeds.
bool UploadPreparation::loadLandingTemplate()
{
    if (!m_values.landingPage)
        return true;
    if (const std::optional<QString> loaded = LandingPageTemplates::load()) {
        m_values.landingTemplate = *loaded;
        return true;
    }
    Alert::show({QStringLiteral("The default landing page does not exist anymore."),
                 QStringLiteral("A required file from the Ferrywing bundle is missing. Please reinstall the app or "
                                "contact the support.")});
    m_engine->cleanupAfterFailure();
    return false;
}

void UploadPreparation::recordInProgress()
{
    // The record is keyed by the original file name, not by the remote or converted name.
    QVariantMap record = UploadEngine::inProgressRecord(m_values.originalFilename);
    // A record without a type (an SSH connection) leaves the key out.
    const QString method = m_values.connection.value(CoreStrings::uploadMethod).toString();
    if (!method.isEmpty())
        record.insert(CoreStrings::uploadMethod, method);
    m_engine->host().setUploadInProgress(record);
    CoreEvents::reloadPopover();
}

void UploadPreparation::dispatch()
{
    // The job gets its own copy of the values and a share of the engine, so it outlives this
    // object.
    auto job = std::make_shared<UploadJob>(m_engine, m_values);
    // The transport is looked up only now, after all preparation, so an unsupported type still
    // costs the hashing and zipping.
    const std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(m_values.connectionType);
    if (!transport) {
        // Ending here keeps the busy flag from staying set; the item is kept for retry.
        FW_LOG_ERROR(QStringLiteral("No transport for the connection type %1").arg(m_values.connectionType));
        job->fail(
            QStringLiteral("This connection type is not supported."),
            QStringLiteral("Ferrywing cannot upload to connections of the type \"%1\".").arg(m_values.connectionType));
        return;
    }
    // From here on the transport drives the job, which must end with complete() or fail().
    transport->upload(job);
}

// An abort during hashing or zipping has already cleaned up; what was made since then goes too.
bool UploadPreparation::stoppedByAbort()
{
    // An abort that is not flagged leaves everything in place.
    if (!m_engine->abortUpload())
        return false;
    m_engine->removeTemporaryFiles();
    return true;
}
