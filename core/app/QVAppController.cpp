/*
 * Drives the status-bar icon from upload events, stores each finished upload in the history, moves
 * on to the next queued file, and uploads the clipboard's files, image or text. awakeFromNib has
 * to run first: it builds the status item, shows the idle icon and only then subscribes to the
 * events. Event handlers move to the main thread through Dispatch::onMainThread. The icon state is
 * shared there: the name shown, the single-shot timer that holds a success or error icon, whether
 * that icon is an error, and the last rounded percentage. m_quitting stops the queue once a quit
 * has begun.
 */
#include "core/app/QVAppController.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/LogText.h"
#include "core/app/PasteboardFile.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "core/app/RtfPlainText.h"
#include "core/SecureDefaults.h"
#include "core/app/UploadQueue.h"
#include "core/app/UploadStarter.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/AppearanceMonitor.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/UserNotifications.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// How long a quit waits for stopped transfers to end; a server that stopped answering does not hold the quit.
constexpr int transfersEndWithin = 10000;

// States passed to the delegate's getIconName; the two "menu-" names come in through
// setStatusMenubarIcon and are mapped to the success and error states.
const QString stateAlt = QStringLiteral("alt");
const QString stateUploading = QStringLiteral("0");
const QString stateNoNetwork = QStringLiteral("nonet");
const QString stateSuccess = QStringLiteral("success");
const QString stateError = QStringLiteral("error");
const QString menuSuccess = QStringLiteral("menu-success");
const QString menuError = QStringLiteral("menu-error");
const QString statusImagePath = QStringLiteral(":/status/%1.svg");
const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");
const QStringList rtfTypes = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext")};
// The success and error icons stay this long before the icon shows the current state again.
constexpr int statusIconMs = 2000;

QVAppDelegate &delegate()
{
    return *QVAppDelegate::shared();
}

// Only local file URLs are kept; any other URL in the clipboard is dropped.
QStringList localFiles(const QMimeData &clipboard)
{
    QStringList paths;
    for (const QUrl &url : clipboard.urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

// Other programs offer images in several formats; TIFF first, as it is the usual second choice after PNG.
QByteArray otherImageData(const QMimeData &clipboard)
{
    // PNG is removed because the caller has already tried it. [image/png, image/jpeg, image/tiff]
    // becomes [image/tiff, image/jpeg], and the first format with data wins.
    QStringList types = clipboard.formats().filter(QRegularExpression(QStringLiteral("^image/")));
    types.removeAll(pngType);
    if (types.removeAll(tiffType) > 0)
        types.prepend(tiffType);
    for (const QString &type : types) {
        const QByteArray data = clipboard.data(type);
        if (!data.isEmpty())
            return data;
    }
    return {};
}

void alertHistoryNotSaved()
{
    Alert::show({QStringLiteral("A fatal error occurred while saving your upload to the history"),
                 QStringLiteral("Your upload was successful, however Ferrywing could not save it into it's internal "
                                "database. This is a critical error, please report it together with log files to our "
                                "support. Thank you very much!")});
}

QByteArray pngFrom(const QByteArray &imageData)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Data that does not decode gives a null image, whose save writes nothing, so the result is
    // empty and the caller takes the image as unreadable.
    QImage::fromData(imageData).save(&buffer, "PNG");
    return png;
}

}

QVAppController::QVAppController(HistoryStore &history, UploadStarter &uploads) : m_history(history), m_uploads(uploads)
{
    // The timer ends the hold of a success or error icon; it is single-shot so that each hold ends
    // once.
    m_statusIconTime.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    m_statusIconTime.setTimerType(Qt::PreciseTimer);
    m_statusIconTime.setInterval(statusIconMs);
    connect(&m_statusIconTime, &QTimer::timeout, this, &QVAppController::endStatusIcon);
}

QVAppController::~QVAppController() = default;

QIcon QVAppController::imageNamed(const QString &name)
{
    const QString path = statusImagePath.arg(name);
    // A missing resource gives a null icon, which updateMenuBarIconWithPercentage checks to skip
    // percentage steps that have no icon.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QIcon QVAppController::statusImage(const QString &name)
{
    // Null icons are cached as well, so each name's resource is looked up only once.
    auto known = m_statusImages.constFind(name);
    if (known == m_statusImages.cend())
        known = m_statusImages.insert(name, imageNamed(name));
    return *known;
}

void QVAppController::awakeFromNib(const StatusItemFactory &makeStatusItem)
{
    // Started before the first icon name is asked for, so the preference is read once and then only on change.
    AppearanceMonitor::shared().start();
    const QString idle = delegate().getIconName({});
    const QIcon image = statusImage(idle);
    // The factory receives both the idle and the alternate icon; the status item is owned here.
    m_statusItemPopup = makeStatusItem(image, statusImage(delegate().getIconName(stateAlt)));
    // Shown before observe(), so the first event already finds a status item to draw on.
    showIcon(idle, image);
    observe();
}

void QVAppController::observe()
{
    // The handles are kept for the controller's lifetime. An appearance change redraws the icon
    // for the current state.
    m_observers.push_back(CoreEvents::onUploadStart([this] { uploadStart(); }));
    m_observers.push_back(CoreEvents::onUploadEnd([this](const QVariantMap &record) { uploadEnd(record); }));
    m_observers.push_back(CoreEvents::onUpdateMenuBarIcon([this] { updateMenuBarIcon(); }));
    m_observers.push_back(
        CoreEvents::onSetStatusMenubarIcon([this](const QString &iconName) { setStatusMenubarIcon(iconName); }));
    m_observers.push_back(CoreEvents::onUpdateMenuBarIconWithPercentage(
        [this](double percentage) { updateMenuBarIconWithPercentage(percentage); }));
    m_observers.push_back(
        CoreEvents::onUpdateMenuBarIconWithCachedPercentage([this] { updateMenuBarIconWithCachedPercentage(); }));
    m_observers.push_back(CoreEvents::onUploadQueue([this] { uploadQueue(); }));
    m_observers.push_back(CoreEvents::onUploadClipboard([this] { uploadClipboard(); }));
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &QVAppController::updateMenuBarIcon);
}

StatusItemView *QVAppController::statusItemPopup() const
{
    return m_statusItemPopup.get();
}

QString QVAppController::iconName() const
{
    return m_iconName;
}

QString QVAppController::cachedPercentage() const
{
    return m_cachedPercentage;
}

void QVAppController::showIcon(const QString &name, const QIcon &image)
{
    // Logged only on a change of name. The name is recorded even without a status item, so
    // iconName() still reports it.
    if (name != m_iconName)
        FW_LOG_INFO(QStringLiteral("Status icon: %1").arg(name));
    m_iconName = name;
    if (!m_statusItemPopup)
        return;
    m_statusItemPopup->setImage(image);
    m_statusItemPopup->drawRectWithImage();
}

// The next upload of a queue starts, and a failed one cleans up, within the time of the success or error icon: the
// state they set shows when that time ends.
void QVAppController::showIconForState(const QString &state)
{
    if (m_statusIconTime.isActive())
        return;
    const QString name = delegate().getIconName(state);
    showIcon(name, statusImage(name));
}

void QVAppController::quitApp()
{
    // A second request while the first waits for the transfers quits the same way.
    m_quitting = true;
    FW_LOG_INFO(QStringLiteral("Quitting: stopping the running transfers"));
    // Whether or not every transfer ended in time, the callback quits.
    m_uploads.stopAll(transfersEndWithin, [](bool allEnded) {
        if (!allEnded)
            FW_LOG_WARNING(QStringLiteral("Uploads still running at the quit were cut off"));
        QCoreApplication::quit();
    });
}

void QVAppController::openSettingsWindow()
{
    delegate().openSettingsWindow();
}

void QVAppController::openAboutWindow()
{
    delegate().openAboutWindow();
}

void QVAppController::uploadStart()
{
    // The local endpoint starts uploads on its own thread.
    Dispatch::onMainThread([this] { showIconForState(stateAlt); }, this);
    // The flag is synchronized straight away, so that updateMenuBarIcon and other readers of the
    // defaults see it.
    SecureDefaults &settings = SecureDefaults::shared();
    settings.setValue(CoreSettings::isUploading, true);
    settings.defaults().synchronize();
}

void QVAppController::updateMenuBarIcon()
{
    Dispatch::onMainThread([this] {
        // Uploading gives the uploading state, otherwise the idle state (empty). Network state
        // that is false or unknown overrides both with the no-network state.
        QString state = SecureDefaults::shared().value(CoreSettings::isUploading) ? stateUploading : QString();
        if (delegate().internetConnection() != std::optional<bool>(true))
            state = stateNoNetwork;
        showIconForState(state);
    }, this);
}

void QVAppController::setStatusMenubarIcon(const QString &iconName)
{
    Dispatch::onMainThread(
        [this, iconName] {
            const bool error = iconName == menuError;
            QString name = iconName;
            // Other names are shown as they are given.
            if (name == menuSuccess)
                name = delegate().getIconName(stateSuccess);
            else if (error)
                name = delegate().getIconName(stateError);
            // The icon shown keeps the time it began with: the files of a queue that end within it would otherwise
            // hold it for good, and progress would never show again. A success within an error's time leaves the
            // error its time: the user is to see that something failed.
            if (m_statusIconTime.isActive() && (name == m_iconName || (m_showingError && !error)))
                return;
            showIcon(name, statusImage(name));
            m_showingError = error;
            m_statusIconTime.start();
        },
        this);
}

// On timeout the single-shot timer is no longer active, so the call below is not blocked by the
// check in showIconForState.
void QVAppController::endStatusIcon()
{
    m_showingError = false;
    updateMenuBarIcon();
}

void QVAppController::updateMenuBarIconWithPercentage(double percentage)
{
    // The range keeps the conversion below defined.
    const double value = std::clamp(percentage, 0.0, 100.0);
    Dispatch::onMainThread([this, value] {
        // Rounded to the nearest ten: 47 gives 5.2, floored to 5, so "50"; 44.9 gives "40"; 100
        // gives "100".
        const auto tens = static_cast<unsigned long>(std::floor(value / 10 + 0.5) * 10);
        // Cached even while a success or error icon is held, so
        // updateMenuBarIconWithCachedPercentage can show it later.
        m_cachedPercentage = QString::number(tens);
        const QString name = delegate().getIconName(m_cachedPercentage);
        const QIcon image = statusImage(name);
        if (!image.isNull() && !m_statusIconTime.isActive())
            showIcon(name, image);
    }, this);
}

void QVAppController::updateMenuBarIconWithCachedPercentage()
{
    Dispatch::onMainThread([this] { showIconForState(m_cachedPercentage); }, this);
}

void QVAppController::uploadEnd(const QVariantMap &record)
{
    Dispatch::onMainThread([this, record] { finishUpload(record); }, this);
}

void QVAppController::finishUpload(const QVariantMap &record)
{
    showIconForState({});
    // Only the stored copy gets the date; the notice takes its file name from the record as it
    // came in.
    QVariantMap stored = record;
    stored.insert(CoreStrings::date, Clock::now());
    storeInHistory(stored);
    m_successNotice.uploaded(record.value(CoreStrings::originalFilename).toString());
    CoreEvents::uploadEndDone();
    SecureDefaults &settings = SecureDefaults::shared();
    settings.setValue(CoreSettings::isUploading, false);
    settings.defaults().synchronize();
    CoreEvents::setStatus(QStringLiteral("Successfully uploaded!"));
    // The flag is cleared and the status is set before the next queued file starts, and the
    // history reload is posted to run after the current work.
    CoreEvents::uploadQueue();
    Dispatch::main([] { CoreEvents::reloadHistory(); });
}

void QVAppController::storeInHistory(const QVariantMap &record)
{
    // If the record cannot be added, the user is alerted, and neither a save nor an update is
    // sent.
    if (!m_history.newUploadFromDict(record)) {
        FW_LOG_ERROR(QStringLiteral("Fatal error while archiving object: %1").arg(LogText::describe(record)));
        alertHistoryNotSaved();
        return;
    }
    if (const std::optional<QString> error = m_history.save()) {
        FW_LOG_ERROR(QStringLiteral("The upload %1 could not be saved to the history yet, it is kept and saved with the "
                                    "next change to the history: %2")
                         .arg(record.value(CoreStrings::identifier).toString(), *error));
        alertHistoryNotSaved();
    }
    // Sent even when the save failed, because the record stays in the history.
    delegate().sendUpdate(record, QStringLiteral("create"));
}

void QVAppController::uploadQueue()
{
    if (m_quitting)
        return;
    SecureDefaults &settings = SecureDefaults::shared();
    // An empty queue ends the session. The landing-page flag and the session's connection key are
    // reset, so the next session starts without them.
    const std::optional<QString> path = UploadQueue::takeFirst();
    if (!path) {
        FW_LOG_INFO(QStringLiteral("resetting flags for this upload session"));
        settings.setValue(CoreSettings::omitLandingPage, false);
        settings.defaults().remove(CoreSettings::connectionKeyForCurrentUploadSession.key);
        settings.defaults().synchronize();
        m_successNotice.sessionEnded();
        return;
    }
    // Each queued file goes through the connection chosen for the session, or none when the key is
    // empty.
    m_uploads.upload(UploadStarter::Item(*path, settings.value(CoreSettings::connectionKeyForCurrentUploadSession)));
}

void QVAppController::uploadClipboard()
{
    FW_LOG_INFO(QStringLiteral("uploading clipboard content..."));
    // A snapshot is taken once, so every attempt below reads the same contents. Files are tried
    // first, then an image, then text.
    const std::shared_ptr<QMimeData> clipboard = Pasteboard::save();
    if (uploadClipboardFiles(*clipboard) || uploadClipboardImage(*clipboard))
        return;
    uploadClipboardText(*clipboard);
}

bool QVAppController::uploadClipboardFiles(const QMimeData &clipboard)
{
    const QStringList paths = localFiles(clipboard);
    if (paths.isEmpty())
        return false;
    FW_LOG_INFO(QStringLiteral("Found files in the clipboard: %1").arg(LogText::describe(paths)));
    // The first file starts at once and the rest wait in the queue that uploadQueue works through.
    const QStringList queued = UploadQueue::uploadFirstQueueRest(paths, [this](const QString &first) {
        m_uploads.upload(UploadStarter::Item(first));
    });
    if (!queued.isEmpty())
        FW_LOG_INFO(QStringLiteral("Still found files in the clipboard, adding to queue: %1").arg(LogText::describe(queued)));
    return true;
}

bool QVAppController::uploadClipboardImage(const QMimeData &clipboard)
{
    QByteArray png = clipboard.data(pngType);
    if (!png.isEmpty()) {
        FW_LOG_INFO(QStringLiteral("Found a PNG image in the clipboard, size: %1").arg(png.size()));
    } else {
        const QByteArray other = otherImageData(clipboard);
        FW_LOG_INFO(QStringLiteral("Did not find a PNG image in the clipboard, taking another image format, size: %1").arg(other.size()));
        if (other.isEmpty())
            return false;
        png = pngFrom(other);
        FW_LOG_INFO(QStringLiteral("Tried to convert the image to PNG, size: %1").arg(png.size()));
        if (png.isEmpty()) {
            UserNotifications::deliver(QStringLiteral("Error"),
                                       QStringLiteral("The image in your pasteboard could not be read - not uploading anything."));
            // True stops the caller from trying text as well; the user has already been told once.
            return true;
        }
    }
    const QString path = PasteboardFile::write(png, QStringLiteral("png"), m_uploads);
    // Write failures were already reported, so this still counts as handled.
    if (path.isEmpty())
        return true;
    UploadStarter::Item item(path);
    // Flagged like a screenshot, as the text upload below is too.
    item.screenshot = true;
    m_uploads.upload(item);
    return true;
}

void QVAppController::uploadClipboardText(const QMimeData &clipboard)
{
    FW_LOG_INFO(QStringLiteral("Still no luck, might be RTF/String?"));
    QString text;
    bool found = false;
    // RTF types are tried in the listed order and turned into plain text. Plain text is used only
    // when no RTF type holds data.
    for (const QString &type : rtfTypes) {
        const QByteArray rtf = clipboard.data(type);
        if (!rtf.isEmpty()) {
            text = RtfPlainText::fromRtf(rtf);
            found = true;
            break;
        }
    }
    if (!found && !clipboard.text().isEmpty()) {
        text = clipboard.text();
        found = true;
    }
    if (!found) {
        FW_LOG_INFO(QStringLiteral("Aborting upload because no valid data types found in pasteboard."));
        abortUploadFromClipboard();
        return;
    }
    FW_LOG_INFO(QStringLiteral("Found valid text data in pasteboard, uploading..."));
    // Stored as UTF-8 in a ".txt" file.
    const QString path = PasteboardFile::write(text.toUtf8(), QStringLiteral("txt"), m_uploads);
    if (path.isEmpty())
        return;
    UploadStarter::Item item(path);
    item.screenshot = true;
    m_uploads.upload(item);
}

void QVAppController::abortUploadFromClipboard()
{
    UserNotifications::deliver(QStringLiteral("Error"),
                               QStringLiteral("Your pasteboard does not contain any image or text data - not uploading anything."));
}
