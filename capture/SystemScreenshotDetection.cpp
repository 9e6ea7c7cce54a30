/*
 * Ties the folder watch to the settings and uploads new screenshots that the system's tools save.
 * reloadObserverStatus() starts, restarts or stops ScreenshotWatch based on the enabled setting
 * and the folder list. queryUpdated() is reached from the watch's screenshotAdded signal; it makes
 * a private copy, checks the copy's age and hands it to a new UploadEngine. The last uploaded path
 * is kept to drop repeat signals for the same name, and a flag keeps the missing-folder alert from
 * repeating.
 */
#include "capture/SystemScreenshotDetection.h"

#include "capture/CaptureSettings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/files/PrivateCopy.h"
#include "platform/plist/UserDefaults.h"
#include "upload/engine/UploadEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A copy whose modification time is this many milliseconds old, or older, is discarded instead of
// uploaded.
constexpr qint64 newScreenshotAgeMs = 60000;
const QString screenshotsSubfolder = QStringLiteral("Screenshots");

}

SystemScreenshotDetection::SystemScreenshotDetection()
{
    // The connection has no context object, so it lasts as long as m_watch, the sender, which this
    // object owns.
    QObject::connect(&m_watch, &ScreenshotWatch::screenshotAdded,
                     [this](const QString &path, qint64 size) { queryUpdated(path, size); });
}

void SystemScreenshotDetection::stopQuery()
{
    m_watch.stop();
}

void SystemScreenshotDetection::reloadObserverStatus()
{
    if (!SecureDefaults::shared().value(CaptureSettings::legacyScreenshotEnabled)) {
        m_watch.stop();
        // Clearing the flag lets the alert come again if the feature is turned back on and there
        // is still no folder.
        m_missingFolderReported = false;
        return;
    }
    const QStringList folders = screenshotFolders();
    if (!folders.isEmpty()) {
        m_missingFolderReported = false;
        m_watch.start(folders);
        return;
    }
    m_watch.stop();
    // Reloads follow every activation of the application; the alert comes once until a folder is found.
    if (m_missingFolderReported)
        return;
    m_missingFolderReported = true;
    Alert::show({QStringLiteral("Please select the screenshot directory first."),
                 QStringLiteral("You need to select the screenshot directory in the settings first. Otherwise, "
                                "Ferrywing cannot access your screenshots.")});
}

void SystemScreenshotDetection::queryUpdated(const QString &path, qint64 size)
{
    // Compared by path only, so a later file saved under the same name as the last upload is
    // skipped too.
    if (path == m_mostRecentScreenshotFilename)
        return;
    // Whatever the name points to now, only the file that settled is sent: the watched folder may be open to others.
    const PrivateCopy::Result copy = PrivateCopy::make(path, size, FileLocations::temporaryDirectory());
    if (copy.path.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Screenshot not uploaded: %1").arg(copy.error));
        return;
    }
    // The age is measured from the copy's modification time to the clock. A copy that is too old
    // has its whole containing folder removed, and nothing is uploaded.
    const QDateTime created = QFileInfo(copy.path).lastModified();
    if (created.msecsTo(Clock::now()) >= newScreenshotAgeMs) {
        QDir(QFileInfo(copy.path).path()).removeRecursively();
        return;
    }
    // The flags and the original path are set on the engine before upload starts; the original
    // path is recorded, while the copy is what gets sent.
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    engine->setLegacyScreenshot(true);
    engine->setScreenshot(true);
    engine->setLegacyScreenshotOriginal(path);
    // Recorded only once an upload is about to start, so a file that was skipped or failed to copy
    // can still be tried on a later signal.
    m_mostRecentScreenshotFilename = path;
    FW_LOG_INFO(QStringLiteral("mostRecentScreenshotFilename=%1").arg(path));
    engine->upload(copy.path);
}

QString SystemScreenshotDetection::mostRecentScreenshotFilename() const
{
    return m_mostRecentScreenshotFilename;
}

QStringList SystemScreenshotDetection::watchedFolders() const
{
    return m_watch.folders();
}

// A chosen folder that no longer exists is forgotten, as a bookmark that no longer resolves would be.
QStringList SystemScreenshotDetection::screenshotFolders()
{
    SecureDefaults &settings = SecureDefaults::shared();
    // The setting is stored as bytes and decoded as UTF-8 below; an empty value means no folder
    // was chosen.
    const QByteArray chosen = settings.value(CaptureSettings::legacyScreenshotDirectory);
    if (!chosen.isEmpty()) {
        const QString folder = QString::fromUtf8(chosen);
        if (QFileInfo(folder).isDir())
            return {folder};
        // Removing the key and synchronizing means later reloads go straight to the default
        // folders.
        settings.defaults().remove(CaptureSettings::legacyScreenshotDirectory.key);
        settings.defaults().synchronize();
    }
    return defaultFolders();
}

// GNOME saves in "Screenshots" inside the pictures folder, most other tools in the pictures folder itself.
QStringList SystemScreenshotDetection::defaultFolders()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QStringList folders;
    // The "Screenshots" subfolder comes first, and both folders are watched when both exist. An
    // empty pictures location adds nothing, so reloadObserverStatus() shows its alert.
    for (const QString &folder : {QDir(pictures).filePath(screenshotsSubfolder), pictures}) {
        if (!pictures.isEmpty() && QFileInfo(folder).isDir())
            folders << folder;
    }
    return folders;
}
