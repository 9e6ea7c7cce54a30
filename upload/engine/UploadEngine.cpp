/*
 * Carries one upload from a local path up to its hand-over to UploadPreparation. First it refuses
 * items that are neither file nor folder. Then it picks a connection: the given key, the chooser,
 * or the active one. It shows the item as running, and once the keyring answers it checks
 * credentials and the Internet. Then it either queues the path behind the busy flag or stores the
 * session's connection key and runs the preparation on a low-priority queue. Strings, the
 * short-link cache and the staging folder sit behind one mutex, while the bool flags and the busy
 * ticket are atomics. The abort observer, failures and thumbnails all end in cleanup(), which
 * removes the staged files, releases the busy flag, reloads the popover and, on an abort the user
 * did not ask for, records the item for retry.
 */
#include "upload/engine/UploadEngine.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/connections/ConnectionStore.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/UserNotifications.h"
#include "upload/status/UploadBusyFlag.h"
#include "upload/contract/CredentialCheck.h"
#include "upload/naming/LocalPaths.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/items/ThumbnailRenderer.h"
#include "upload/engine/UploadPreparation.h"
#include "upload/UploadHost.h"
#include "upload/UploadSettings.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace {

void showNoConnectionAlert(UploadHost &host)
{
    Alert::ask({QStringLiteral("You have not yet created a connection to upload files with."),
                QStringLiteral("Open the connection preferences to get started with Ferrywing for Linux."),
                {QStringLiteral("Cancel"), QStringLiteral("Open Preferences")}},
               [&host](int answer) {
                   // Answer 1 is the second button, "Open Preferences"; Cancel (0) closes the
                   // alert and does nothing more.
                   if (answer == 1)
                       host.openConnectionSettings();
               });
}

// The user notification "Error" and then, modally, the alert.
void reportCheckFailure(const QString &notificationText, const AlertRequest &alert)
{
    UserNotifications::deliver(QStringLiteral("Error"), notificationText);
    Alert::show(alert);
}

// An unreadable keyring is told apart from credentials that are simply missing: its own error text
// becomes both the notification and the alert's informative text. Every other non-Present status
// gets the generic message.
void reportMissingCredentials(const CredentialCheck::Result &credentials)
{
    if (credentials.status == CredentialCheck::Status::KeychainUnavailable) {
        reportCheckFailure(
            credentials.keychainError,
            {QStringLiteral("Unable to read the connection's password from the keyring."), credentials.keychainError});
        return;
    }
    reportCheckFailure(
        QStringLiteral("Required credentials are missing, please first enter the settings."),
        {QStringLiteral("Required credentials are missing."),
         QStringLiteral("It seems you have not yet entered all required information in the Connection preferences.")});
}

void reportNoInternetConnection()
{
    const QString noConnection = QStringLiteral("There seems to be no Internet connection available right now.");
    reportCheckFailure(noConnection,
                       {noConnection,
                        QStringLiteral("Ferrywing requires a working Internet connection so it "
                                       "can connect and upload to your server.")});
}

// Credentials are checked before the Internet, so missing credentials are reported even when
// offline. Either failure runs cleanup() before returning false, so the popover is reloaded and
// any staging folder removed; the caller then stops showing the item as running and lets the queue
// go on.
bool passesChecks(UploadEngine &engine, const CredentialCheck::Result &credentials)
{
    if (credentials.status != CredentialCheck::Status::Present) {
        reportMissingCredentials(credentials);
        engine.cleanup();
        return false;
    }
    if (!engine.host().hasInternetConnection()) {
        reportNoInternetConnection();
        engine.cleanup();
        return false;
    }
    return true;
}

// Reading a device or a pipe may never end, and the upload would stay marked as running. A missing item goes on to
// the preparation, which reports it.
bool refusedAsNeitherFileNorFolder(const QString &path)
{
    const QFileInfo item(path);
    // Only an item that exists and is neither a regular file nor a directory is refused; missing
    // paths, files and folders all return false here.
    if (!item.exists() || item.isFile() || item.isDir())
        return false;
    FW_LOG_ERROR(QStringLiteral("Not uploading %1: neither a file nor a folder").arg(path));
    Alert::show({QStringLiteral("Upload failed because the item is neither a file nor a folder"),
                 QStringLiteral("%1 is a device, a pipe or a socket; Ferrywing uploads files and folders only.")
                     .arg(path)});
    return true;
}

// Whole or not at all: the popover may read it while it is written, and would keep a half image.
void writeThumbnail(const QImage &image, const QString &path)
{
    // A renderer that produced nothing leaves no thumbnail file and logs nothing.
    if (image.isNull())
        return;
    QSaveFile file(path);
    // The checks short-circuit: a failed open skips the save, and a failed save skips commit, so
    // QSaveFile discards its temporary file and any older thumbnail at the path stays untouched.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        FW_LOG_ERROR(QStringLiteral("Unable to write thumbnail %1").arg(path));
}

void removeScreenshot(const QString &path)
{
    QFile file(path);
    if (!file.remove())
        FW_LOG_ERROR(QStringLiteral("Unable to remove screenshot: %1").arg(file.errorString()));
}

}

UploadEngine::UploadEngine() = default;

std::shared_ptr<UploadEngine> UploadEngine::create()
{
    // Built with new because the constructor is private, which keeps make_shared from reaching it.
    std::shared_ptr<UploadEngine> engine(new UploadEngine);
    // Held weakly: an engine observes "abortUpload" exactly as long as it lives.
    std::weak_ptr<UploadEngine> weakEngine = engine;
    // The observer is stored in the engine, so a strong capture here would form a cycle (engine
    // holds observer holds engine) and the engine would never be freed.
    engine->m_abortObserver = CoreEvents::onAbortUpload([weakEngine] {
        if (const std::shared_ptr<UploadEngine> strongEngine = weakEngine.lock())
            strongEngine->abort();
    });
    return engine;
}

// The optional and the strings are guarded by m_mutex; the bool flags are atomics and are read
// without it.
std::optional<bool> UploadEngine::screenshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_screenshot;
}

void UploadEngine::setScreenshot(std::optional<bool> screenshot)
{
    QMutexLocker lock(&m_mutex);
    m_screenshot = screenshot;
}

bool UploadEngine::legacyScreenshot() const
{
    return m_legacyScreenshot;
}

void UploadEngine::setLegacyScreenshot(bool legacyScreenshot)
{
    m_legacyScreenshot = legacyScreenshot;
}

QString UploadEngine::legacyScreenshotOriginal() const
{
    QMutexLocker lock(&m_mutex);
    return m_legacyScreenshotOriginal;
}

void UploadEngine::setLegacyScreenshotOriginal(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_legacyScreenshotOriginal = path;
}

bool UploadEngine::doNotRemove() const
{
    return m_doNotRemove;
}

void UploadEngine::setDoNotRemove(bool doNotRemove)
{
    m_doNotRemove = doNotRemove;
}

bool UploadEngine::recording() const
{
    return m_recording;
}

void UploadEngine::setRecording(bool recording)
{
    m_recording = recording;
}

bool UploadEngine::forceShorten() const
{
    return m_forceShorten;
}

void UploadEngine::setForceShorten(bool forceShorten)
{
    m_forceShorten = forceShorten;
}

bool UploadEngine::base64Shorten() const
{
    return m_base64Shorten;
}

void UploadEngine::setBase64Shorten(bool base64Shorten)
{
    m_base64Shorten = base64Shorten;
}

QString UploadEngine::uploadPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploadPath;
}

void UploadEngine::setUploadPath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_uploadPath = path;
}

QString UploadEngine::connectionId() const
{
    QMutexLocker lock(&m_mutex);
    return m_connectionId;
}

void UploadEngine::setConnectionId(const QString &connectionId)
{
    QMutexLocker lock(&m_mutex);
    m_connectionId = connectionId;
}

QHash<QString, QString> UploadEngine::shortenedUrls() const
{
    QMutexLocker lock(&m_mutex);
    return m_shortenedUrls;
}

void UploadEngine::setShortenedUrls(const QHash<QString, QString> &shortenedUrls)
{
    QMutexLocker lock(&m_mutex);
    m_shortenedUrls = shortenedUrls;
}

bool UploadEngine::abortUpload() const
{
    return m_abortUpload;
}

void UploadEngine::setAbortUpload(bool abortUpload)
{
    m_abortUpload = abortUpload;
}

quint64 UploadEngine::busyTicket() const
{
    return m_busyTicket;
}

bool UploadEngine::userInitiatedAbort() const
{
    return m_userInitiatedAbort;
}

void UploadEngine::upload(const QString &path)
{
    upload(path, QString());
}

void UploadEngine::upload(const QString &path, const QString &connectionKey)
{
    upload(path, connectionKey, false, false);
}

void UploadEngine::upload(const QString &path, const QString &connectionKey, bool skipLandingPage,
                         bool skipURLShortener)
{
    // The chooser re-enters upload() on this same engine, so the abort flag is cleared for each
    // attempt.
    m_abortUpload = false;
    setUploadPath(path);
    if (refusedAsNeitherFileNorFolder(path)) {
        goOnAfterRefusal();
        return;
    }

    QVariantMap connection;
    // A given key wins; otherwise "alwaysAskForConnection" opens the chooser and returns, and the
    // chosen key comes back through a second call to upload().
    if (!connectionKey.isEmpty()) {
        connection = connectionWithKey(connectionKey);
    } else if (SecureDefaults::shared().value(UploadSettings::alwaysAskForConnection)) {
        askForConnection(path);
        return;
    } else {
        connection = host().connectionStore().getCurrectlyActiveConnection();
    }
    // An unknown key yields an empty map too, so it gets the same alert as having no connection at
    // all.
    if (connection.isEmpty()) {
        showNoConnectionAlert(host());
        goOnAfterRefusal();
        return;
    }

    // Stored before the asynchronous check so that recordForRetry() can name the connection if
    // this upload is later aborted.
    setConnectionId(connection.value(CoreStrings::key).toString());
    MenuBarIcon::update();
    showAsRunning(path);
    // shared_from_this() keeps the engine alive until the keyring answers. A queued path does not
    // continue the queue here: the upload that holds the busy flag continues it when it ends.
    CredentialCheck::check(connection, [engine = shared_from_this(), path, connectionKey, connection, skipLandingPage,
                                        skipURLShortener](const CredentialCheck::Result &credentials) {
        if (!passesChecks(*engine, credentials)) {
            engine->stopShowingAsRunning();
            goOnAfterRefusal();
        } else if (engine->queueWhileUploading(path)) {
            engine->stopShowingAsRunning();
        } else {
            engine->start(connectionKey, connection, skipLandingPage, skipURLShortener);
        }
    });
}

// An item refused before its transfer ends as a failed one does: the queue goes on, or its session ends and its
// uploads are told. While another upload runs, that one's end does it.
void UploadEngine::goOnAfterRefusal()
{
    // "isUploading" off means no upload is running to continue the queue, so this item's refusal
    // does it on the main thread.
    if (!SecureDefaults::shared().value(CoreSettings::isUploading))
        Dispatch::main([] { CoreEvents::uploadQueue(); });
}

void UploadEngine::showAsRunning(const QString &path)
{
    // Another upload's record is left in place; m_shownAsRunning remembers this item's own record
    // so stopShowingAsRunning() can tell the two apart.
    if (!host().uploadInProgress().isEmpty())
        return;
    m_shownAsRunning = inProgressRecord(RemoteNaming::lastPathComponent(path));
    host().setUploadInProgress(m_shownAsRunning);
}

void UploadEngine::stopShowingAsRunning()
{
    // Clears the host's record only while it is still the one this engine set, so a record another
    // upload put there meanwhile stays.
    if (!m_shownAsRunning.isEmpty() && host().uploadInProgress() == m_shownAsRunning)
        host().setUploadInProgress({});
    m_shownAsRunning.clear();
}

void UploadEngine::start(const QString &connectionKey, const QVariantMap &connection, bool skipLandingPage,
                         bool skipURLShortener)
{
    SecureDefaults &settings = SecureDefaults::shared();
    // An empty key removes the stored session key, so no earlier session's key is left behind; the
    // defaults are synchronized before the preparation starts.
    if (connectionKey.isEmpty())
        settings.defaults().remove(CoreSettings::connectionKeyForCurrentUploadSession.key);
    else
        settings.setValue(CoreSettings::connectionKeyForCurrentUploadSession, connectionKey);
    settings.defaults().synchronize();
    // The item is the running upload from here on, though its preparation may take a while.
    m_shownAsRunning.clear();
    host().setUploadInProgress(inProgressRecord(RemoteNaming::lastPathComponent(uploadPath())));
    CoreEvents::uploadStart();
    CoreEvents::updateQueue();

    // Hashing and zipping block, so the preparation never runs on the caller's (often the main) thread.
    Dispatch::global(Dispatch::Priority::Low,
                     [engine = shared_from_this(), connection, skipLandingPage, skipURLShortener] {
                         // The preparation receives the shared engine, which keeps it alive while
                         // the work runs.
                         UploadPreparation(engine, connection, skipLandingPage, skipURLShortener).run();
                     });
}

QVariantMap UploadEngine::connectionWithKey(const QString &connectionKey) const
{
    return host().connectionStore().connectionWithKey(connectionKey);
}

UploadHost &UploadEngine::host() const
{
    return UploadHost::installed();
}

void UploadEngine::askForConnection(const QString &path)
{
    Dispatch::main([engine = shared_from_this(), path] {
        engine->host().showConnectionChooser(
            [engine, path](const QString &connectionKey, bool landingPage, bool shortener) {
                if (!connectionKey.isEmpty())
                    engine->upload(path, connectionKey, !landingPage, !shortener);
            });
    });
}

// The check and the setting of the busy flag are one step, so two uploads started at once (a drop and the local
// endpoint) cannot both start; the later one waits in "queue" with nothing but its path.
bool UploadEngine::queueWhileUploading(const QString &path)
{
    // A nonzero ticket means this upload now holds the busy flag, and cleanup() later releases it
    // with that ticket; 0 means another upload holds it.
    m_busyTicket = UploadBusyFlag::acquire();
    if (m_busyTicket != 0)
        return false;
    UserDefaults &defaults = UserDefaults::standard();
    // A read-modify-write of the stored "queue" list; the path is appended as it is, even when it
    // is already in the list.
    defaults.update(CoreSettings::queue.key, [&path](const QVariant &current) {
        QVariantList queue = current.toList();
        queue.append(path);
        return QVariant(queue);
    });
    defaults.synchronize();
    return true;
}

QVariantMap UploadEngine::inProgressRecord(const QString &filename)
{
    // The file name fills both "filename" and "originalFilename"; the date is the moment the
    // record is made.
    return {
        {UploadStrings::filename, filename},
        {UploadStrings::originalFilename, filename},
        {UploadStrings::inProgress, true},
        {UploadStrings::date, Clock::now()},
    };
}

void UploadEngine::abort()
{
    // Both flags are set before cleanup(): m_abortUpload makes it clear the running record, and
    // m_userInitiatedAbort keeps it from recording the item for retry.
    m_abortUpload = true;
    m_userInitiatedAbort = true;
    SecureDefaults &settings = SecureDefaults::shared();
    // "isUploading" is cleared and written to disk before cleanup() releases the busy flag.
    settings.setValue(CoreSettings::isUploading, false);
    settings.defaults().synchronize();
    cleanup();
    CoreEvents::reloadPopover();
}

QString UploadEngine::activeConnectionKey() const
{
    // Empty when there is no active connection, in which case checkCredentialsWith() answers
    // false.
    return host().connectionStore().getCurrectlyActiveConnection().value(CoreStrings::key).toString();
}

void UploadEngine::checkCredentials(std::function<void(bool present)> checked) const
{
    checkCredentialsWith(activeConnectionKey(), std::move(checked));
}

void UploadEngine::checkCredentialsWith(const QString &connectionKey, std::function<void(bool present)> checked) const
{
    if (connectionKey.isEmpty()) {
        // Even the empty-key answer is posted to the main thread, so checked always runs after
        // this call has returned, as with a real keyring check.
        Dispatch::main([checked = std::move(checked)] { checked(false); });
        return;
    }
    CredentialCheck::check(connectionWithKey(connectionKey),
                           [checked = std::move(checked)](const CredentialCheck::Result &result) {
                               checked(result.status == CredentialCheck::Status::Present);
                           });
}

void UploadEngine::copySuccessUrl(const QString &url, bool shortener, const QString &hash)
{
    const QString link = hash.isEmpty() ? url : QStringLiteral("%1#%2").arg(url, hash);
    const QString cached = shortenedUrls().value(link);
    // A cached short link is copied at once with no request; otherwise the long link goes to the
    // clipboard first and the blocking shortener runs on a high-priority background queue.
    if (shortener && !cached.isEmpty()) {
        Pasteboard::setString(cached);
        return;
    }
    Pasteboard::setString(link);
    if (shortener) {
        Dispatch::global(Dispatch::Priority::High,
                         [engine = shared_from_this(), link] { engine->copyShortLink(link); });
    }
}

// The long link stays on the clipboard unless a short one comes back.
void UploadEngine::copyShortLink(const QString &link)
{
    // On an error or an empty result the method returns early, and the clipboard keeps the long
    // link.
    const LinkShortener::Result result = getShortenedURL(link);
    if (!result.error.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("error while shortening: %1").arg(result.error));
        return;
    }
    if (result.link.isEmpty())
        return;
    {
        // The cache is filled from a background thread while copySuccessUrl() may be reading it,
        // hence the lock.
        QMutexLocker lock(&m_mutex);
        m_shortenedUrls.insert(link, result.link);
    }
    Pasteboard::setString(result.link);
}

LinkShortener::Result UploadEngine::getShortenedURL(const QString &link) const
{
    // A new shortener is built on each call with the engine's current force and base64 flags.
    return LinkShortener(forceShorten(), base64Shorten()).getShortenedURL(link);
}

void UploadEngine::shorten(const QString &link)
{
    copySuccessUrl(link, true);
    // With base64Shorten, the notification shows the link decoded from base64, while
    // copySuccessUrl() above was given it undecoded.
    UserNotifications::deliver(QStringLiteral("URL has been shortened!"),
                               base64Shorten() ? QString::fromUtf8(QByteArray::fromBase64(link.toLatin1())) : link);
}

void UploadEngine::makeThumbnailAndSaveItSomewhere(const QString &path, const QString &identifier, bool screenshot,
                                                  bool removeScreenshotFile, bool isVideo)
{
    FW_LOG_INFO(QStringLiteral("thumbnails: generating thumbnail for item %1 from URL: %2").arg(identifier, path));
    // Per the header, this gives "<application support><identifier>-medium.png".
    const QString thumbnail =
        UploadStrings::thumbnailFormat.arg(FileLocations::applicationSupportDirectory(), identifier);
    try {
        // Video is tested first; PDF is matched on the extension case-insensitively, so "pdf" and
        // "Pdf" both match; everything else goes through the scaled-image renderer.
        if (isVideo) {
            writeThumbnail(ThumbnailRenderer::movieFrame(path), thumbnail);
        } else if (RemoteNaming::pathExtension(path).toUpper() == QLatin1String("PDF")) {
            writeThumbnail(ThumbnailRenderer::pdfFirstPage(path), thumbnail);
        } else {
            const QImage image = ThumbnailRenderer::scaledImage(path);
            if (!image.isNull()) {
                writeThumbnail(image, thumbnail);
                // A screenshot is removed only after an image thumbnail was rendered. With
                // screenshot true and legacy false, the uploaded path itself goes. With legacy
                // true and removeScreenshot true, the watched original goes instead. doNotRemove
                // overrides both.
                const bool ownScreenshot = screenshot && !legacyScreenshot();
                const bool watchedScreenshot = removeScreenshotFile && legacyScreenshot();
                if ((ownScreenshot || watchedScreenshot) && !doNotRemove())
                    removeScreenshot(watchedScreenshot ? legacyScreenshotOriginal() : path);
            }
        }
    } catch (const std::exception &exception) {
        // Renderer exceptions are logged and swallowed, so cleanup() below still runs.
        FW_LOG_ERROR(QStringLiteral("exception while making thumbnail: %1").arg(QString::fromUtf8(exception.what())));
    }
    cleanup();
}

void UploadEngine::removeTemporaryFile(const QString &path)
{
    // Nothing outside the application-support folder is ever deleted here, and a missing file is
    // skipped without logging.
    if (!QFileInfo::exists(path) || !LocalPaths::isInside(path, FileLocations::applicationSupportDirectory()))
        return;
    FW_LOG_INFO(QStringLiteral("removing temporary file: %1").arg(path));
    QFile file(path);
    if (!file.remove())
        FW_LOG_ERROR(QStringLiteral("Error: %1").arg(file.errorString()));
}

void UploadEngine::cleanup()
{
    // The flag is read once so the posted block below sees the same value. Only an abort the user
    // did not ask for (a failure through fail(), or a quit) records the item for retry.
    const bool aborted = m_abortUpload;
    if (aborted) {
        host().setUploadInProgress({});
        if (!m_userInitiatedAbort)
            recordForRetry();
    }
    removeTemporaryFiles();

    QString shareArchive;
    {
        QMutexLocker lock(&m_mutex);
        shareArchive = m_deleteZipAfterUpload;
    }
    // The share archive is removed on every path; the suffix changes only the log text, and the
    // result of the removal is not checked.
    if (!shareArchive.isEmpty()) {
        // Notes and the copies of watched screenshots are written to the temporary folder too.
        const bool zip = QFileInfo(shareArchive).suffix() == QLatin1String("zip");
        FW_LOG_INFO((zip ? QStringLiteral("ZIP shared from the share helper, deleting %1")
                         : QStringLiteral("removing temporary file: %1"))
                        .arg(shareArchive));
        QFile::remove(shareArchive);
    }

    // The ticket is passed even when it is 0, that is, when this upload never held the flag.
    UploadBusyFlag::releaseLater(m_busyTicket);
    // The popover is always reloaded on the main thread; the menu bar icon is updated only after
    // an abort.
    Dispatch::main([aborted] {
        CoreEvents::reloadPopover();
        if (aborted)
            CoreEvents::updateMenuBarIcon();
    });
}

// Posted after cleanup()'s release of the busy flag, so that the next file finds the flag cleared.
void UploadEngine::cleanupAfterFailure()
{
    host().setUploadInProgress({});
    cleanup();
    // A nonzero ticket means this upload held the busy flag and so was the running one, and its
    // end must start the next queued file; a user abort leaves the queue to the abort itself.
    if (m_busyTicket != 0 && !m_userInitiatedAbort)
        Dispatch::main([] { CoreEvents::uploadQueue(); });
}

// Tests and deletes have no item or connection to retry, so they record nothing.
void UploadEngine::recordForRetry()
{
    const QString path = uploadPath();
    const QString connection = connectionId();
    // A test or delete has no path or connection id, so nothing is recorded.
    if (path.isEmpty() || connection.isEmpty())
        return;
    bool known = false;
    UserDefaults &defaults = UserDefaults::standard();
    // A read-modify-write of "aborted"; an entry counts as known only when both the path and the
    // connection match. With {path:/a, connectionId:k} already stored, aborting /a on k again
    // leaves the list unchanged and logs "already".
    defaults.update(CoreSettings::aborted.key, [&](const QVariant &current) {
        QVariantList entries = current.toList();
        for (const QVariant &entry : entries) {
            const QVariantMap fields = entry.toMap();
            known = known
                || (fields.value(UploadStrings::path) == path
                    && fields.value(UploadStrings::connectionId) == connection);
        }
        if (!known)
            entries.append(QVariantMap{{UploadStrings::path, path}, {UploadStrings::connectionId, connection}});
        return QVariant(entries);
    });
    defaults.synchronize();
    if (known)
        FW_LOG_INFO(QStringLiteral("%1 / %2 is already in aborted uploads").arg(path, connection));
    else
        FW_LOG_INFO(QStringLiteral("Adding %1 / %2 to aborted uploads").arg(path, connection));
}

UploadStaging::Folder UploadEngine::stagingFolder()
{
    QMutexLocker lock(&m_mutex);
    // Creation happens under the lock, so two threads asking at once get the same folder. A failed
    // attempt leaves the member empty, so a later call tries again and returns the reason now.
    if (m_stagingFolder.isEmpty()) {
        const UploadStaging::Folder made = UploadStaging::makeFolder();
        if (made.path.isEmpty())
            return made;
        m_stagingFolder = made.path;
    }
    return {m_stagingFolder, {}};
}

// The folder is not made again once removed: what an aborted upload still tries to stage there fails.
void UploadEngine::removeTemporaryFiles()
{
    // The path is copied under the lock and the folder is removed outside it, so the blocking
    // removal does not hold the mutex.
    QString folder;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_stagingFolder;
    }
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    FW_LOG_INFO(QStringLiteral("removing: %1").arg(folder));
    if (!QDir(folder).removeRecursively())
        FW_LOG_ERROR(QStringLiteral("Unable to remove all of %1").arg(folder));
}

void UploadEngine::setDeleteZipAfterUpload(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_deleteZipAfterUpload = path;
}
