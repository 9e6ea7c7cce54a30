/*
 * Runs the program's launch sequence and routes desktop events, file opens and window requests to
 * work that other subsystems plug in. Subsystems fill the step table, window factories and hooks
 * through the setters; applicationDidFinishLaunching then runs the steps in a fixed order, and a
 * step with no work is skipped. Windows are built from their factory on first request and kept in
 * m_windows. The network flag, dark-mode flag and in-progress record are atomics or mutex-guarded,
 * so they can be read from other threads, and instance lets shared() reach the one delegate.
 */
#include "core/app/QVAppDelegate.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "core/app/UploadQueue.h"
#include "core/sync/QVSyncDriver.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/AppearanceMonitor.h"
#include "platform/base/Dispatch.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/network/Reachability.h"
#include "platform/plist/UserDefaults.h"

#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>

namespace {

// Set by the constructor; the destructor clears it only while it still points at that object, so
// destroying an older delegate does not clear a newer one.
QVAppDelegate *instance = nullptr;
}

// m_shortcuts is built from m_connectionStore, which is declared before it and is therefore
// already constructed here.
QVAppDelegate::QVAppDelegate()
    : m_connectionStore(SecureDefaults::shared()), m_shortcuts(SecureDefaults::shared(), m_connectionStore)
{
    instance = this;
    m_shortcuts.setCommandAction(CoreStrings::Shortcut::pasteboardUpload, [] { CoreEvents::uploadClipboard(); });
    m_shortcuts.setCommandAction(CoreStrings::Shortcut::screenRecording, [this] { openScreenRecordingWindow(); });
    m_shortcuts.setCommandAction(CoreStrings::Shortcut::composeNote, [this] { composeNote(); });
    // qobject_cast gives null when the running application is a plain QCoreApplication, and
    // activity tracking is then left out; states other than active and inactive (hidden,
    // suspended) are ignored.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
            else if (state == Qt::ApplicationInactive)
                applicationDidResignActive();
        });
    }
}

QVAppDelegate::~QVAppDelegate()
{
    if (instance == this)
        instance = nullptr;
}

QVAppDelegate *QVAppDelegate::shared()
{
    return instance;
}

// Replaces any work set earlier for the step; an empty function may be stored, and runStep skips
// it.
void QVAppDelegate::setStep(Step step, Work work)
{
    m_steps[step] = std::move(work);
}

void QVAppDelegate::setWindowFactory(Window window, WindowFactory factory)
{
    m_windowFactories[window] = std::move(factory);
}

void QVAppDelegate::setConnectionChooser(ConnectionChooser chooser)
{
    m_connectionChooser = std::move(chooser);
}

void QVAppDelegate::setOpenFilesUploader(FilesHandler uploader)
{
    m_openFilesUploader = std::move(uploader);
}

void QVAppDelegate::setUploadDeleter(std::shared_ptr<UploadDeleter> deleter)
{
    m_uploadDeleter = std::move(deleter);
}

std::shared_ptr<UploadDeleter> QVAppDelegate::uploadDeleter() const
{
    return m_uploadDeleter;
}

void QVAppDelegate::setSyncDriver(QVSyncDriver *driver)
{
    m_syncDriver = driver;
}

QVSyncDriver *QVAppDelegate::syncDriver() const
{
    return m_syncDriver;
}

// With no sync driver set, the update is dropped.
void QVAppDelegate::sendUpdate(const QVariantMap &record, const QString &action)
{
    if (m_syncDriver)
        m_syncDriver->sendUpdate(record, action);
}

// The callback goes through sendUpdate at call time, so a sync driver set after these services
// were made is still used.
QVUpload::Services QVAppDelegate::deleteServices()
{
    return {m_connectionStore, m_uploadDeleter,
            [this](const QVariantMap &record, const QString &action) { sendUpdate(record, action); }};
}

void QVAppDelegate::setLandingPageImporter(std::function<void(const QString &)> importer)
{
    m_landingPageImporter = std::move(importer);
}

ConnectionStore &QVAppDelegate::connectionStore()
{
    return m_connectionStore;
}

GlobalShortcuts &QVAppDelegate::shortcuts()
{
    return m_shortcuts;
}

void QVAppDelegate::resetShortcutRegistration()
{
    m_shortcuts.resetShortcutRegistration();
}

void QVAppDelegate::registerConnectionShortcuts()
{
    m_shortcuts.registerConnectionShortcuts();
}

void QVAppDelegate::unregisterShortcutForConnection(const QString &connectionKey)
{
    m_shortcuts.unregisterShortcutForConnection(connectionKey);
}

void QVAppDelegate::runStep(Step step)
{
    const auto found = m_steps.find(step);
    if (found != m_steps.end() && found->second)
        found->second();
}

void QVAppDelegate::applicationDidFinishLaunching()
{
    UserDefaults &defaults = UserDefaults::standard();
    SecureDefaults &settings = SecureDefaults::shared();

    // The secret is set before any secure value below is read or written.
    settings.setSecret(settings.configuredSecret());
    // A flag left true by an earlier run that ended mid-upload does not survive into this one.
    settings.setValue(CoreSettings::isUploading, false);
    defaults.synchronize();
    // The crash reporter, update check and feedback reporter are not part of this build.
    CoreEvents::updateMenuBarIcon();
    if (!settings.value(CoreSettings::welcomeWindowSeen)) {
        settings.setValue(CoreSettings::welcomeWindowSeen, true);
        settings.setValue(CoreSettings::ciWindowSeen, true);
        defaults.synchronize();
    }
    // Files queued in an earlier run are discarded at every launch, and the in-progress record is
    // cleared next for the same reason.
    settings.setValue(CoreSettings::queue, QVariantList{});
    defaults.synchronize();
    setUploadInProgress({});
    runStep(Step::ReloadObserverStatus);

    auto &center = NotificationCenter::defaultCenter();
    // The slot is connected before the notifier starts, and the explicit check then sets the flag
    // from the current status without waiting for a first change signal.
    connect(&Reachability::shared(), &Reachability::changed, this, &QVAppDelegate::reachabilityCheck);
    m_observers.push_back(CoreEvents::onDoSync([this] { runStep(Step::DoSync); }));
    m_observers.push_back(center.addObserver(CoreStrings::stopiOSCaptureSession,
                                             [this](const Notification &) { runStep(Step::StopiOSCaptureSession); }));
    Reachability::shared().startNotifier();
    reachabilityCheck();

    // The remaining steps keep this order: importAndUpgrade creates the connections map before
    // registerConnectionShortcuts reads it, and the shortcuts are reset before they are registered
    // again.
    runStep(Step::InstallServicesProvider);
    setUpLogging();
    resetShortcutRegistration();
    importAndUpgrade();
    runStep(Step::LandingPageUpgrade);
    registerConnectionShortcuts();
    runStep(Step::SetUpSync);
    setUpYosemiteStuff();
    runStep(Step::WelcomeFerrywing4);
    runStep(Step::SetUpZone);
    runStep(Step::SetUpWebserver);
    // Set last, so applicationOpenFiles keeps postponing its work until every step above has run.
    m_didFinishLaunching = true;
}

bool QVAppDelegate::didFinishLaunching() const
{
    return m_didFinishLaunching;
}

void QVAppDelegate::setUpLogging()
{
    Log::setUp(FileLocations::logDirectory());
}

void QVAppDelegate::importAndUpgrade()
{
    SecureDefaults &settings = SecureDefaults::shared();
    // A marker that cannot be read reads as NO; connections already stored, readable or not (damaged, or written
    // under another secret), are never replaced by the empty map.
    const bool connectionsStored = settings.defaults().object(CoreSettings::connections.key).isValid();
    // Only a first run with no connections key writes the empty map and the marker; once the
    // marker is set, this never runs again.
    if (!settings.value(CoreSettings::multipleConnectionsImport) && !connectionsStored) {
        settings.setValue(CoreSettings::connections, QVariantMap{});
        settings.setValue(CoreSettings::multipleConnectionsImport, true);
        settings.defaults().synchronize();
    }
    // Runs on every launch, whether or not the block above ran.
    runStep(Step::ImportOldHistory);
}

void QVAppDelegate::importFerrywing3Preferences()
{
    runStep(Step::ImportFerrywing3Preferences);
}

// A setting may have changed while the program was in the background, or be changed in it now.
void QVAppDelegate::applicationDidBecomeActive()
{
    reloadObserverStatus();
}

void QVAppDelegate::applicationDidResignActive()
{
    reloadObserverStatus();
}

void QVAppDelegate::reloadObserverStatus()
{
    runStep(Step::ReloadObserverStatus);
}

void QVAppDelegate::applicationWillTerminate()
{
    runStep(Step::StopScreenshotQuery);
}

std::optional<bool> QVAppDelegate::internetConnection() const
{
    // -1 means not yet known, 0 unreachable, 1 reachable; for example -1 gives nullopt, which
    // hasInternetConnection reads as false.
    const int value = m_internetConnection;
    if (value < 0)
        return std::nullopt;
    return value == 1;
}

bool QVAppDelegate::hasInternetConnection() const
{
    return internetConnection().value_or(false);
}

void QVAppDelegate::reachabilityCheck()
{
    switch (Reachability::shared().status()) {
    case Reachability::Status::NotReachable:
        m_internetConnection = 0;
        break;
    case Reachability::Status::ReachableViaLocalNetwork:
    case Reachability::Status::ReachableViaWan:
        m_internetConnection = 1;
        break;
    // Unknown keeps the previous value, which is -1 before any definite answer, yet the icon is
    // still refreshed below.
    case Reachability::Status::Unknown:
        break;
    }
    CoreEvents::updateMenuBarIcon();
}

bool QVAppDelegate::darkMode() const
{
    return m_darkMode;
}

void QVAppDelegate::setUpYosemiteStuff()
{
    m_darkMode = AppearanceMonitor::shared().prefersDark();
}

QString QVAppDelegate::getIconName(const QString &state)
{
    // Asked on every call (the monitor keeps the answer until the desktop reports a change), so a theme switch
    // shows with the next icon.
    setUpYosemiteStuff();
    // Examples: dark mode with state "50" gives "menu-dark-50"; light mode with an empty state
    // gives "menu".
    QString name = QStringLiteral("menu");
    if (darkMode())
        name += QStringLiteral("-dark");
    if (!state.isEmpty())
        name += QLatin1Char('-') + state;
    // In dark mode "alt" would become "menu-dark-alt"; it is replaced, so both themes use
    // "menu-alt".
    if (darkMode() && state == QLatin1String("alt"))
        name = QStringLiteral("menu-alt");
    return name;
}

QVariantMap QVAppDelegate::uploadInProgress() const
{
    // The record is returned as a copy taken under the lock, so later writes do not reach what the
    // caller holds.
    QMutexLocker lock(&m_uploadInProgressMutex);
    return m_uploadInProgress;
}

void QVAppDelegate::setUploadInProgress(const QVariantMap &record)
{
    QMutexLocker lock(&m_uploadInProgressMutex);
    m_uploadInProgress = record;
}

void QVAppDelegate::applicationOpenFiles(const QStringList &paths)
{
    // Before launch has finished, the same paths are tried again every second until it has,
    // logging on each try.
    if (!m_didFinishLaunching) {
        FW_LOG_INFO(QStringLiteral("Application not yet launched, delaying action for 1s"));
        Dispatch::after(1.0, [this, paths] { applicationOpenFiles(paths); });
        return;
    }
    QStringList landingPages;
    QStringList files;
    // The desktop gives the type to the suffix in any case, as shared-mime-info's globs match it.
    for (const QString &path : paths) {
        // Each path goes to exactly one list, so a template is never also uploaded as a file.
        const bool landingPage =
            QFileInfo(path).suffix().compare(CoreStrings::landingPageExtension, Qt::CaseInsensitive) == 0;
        (landingPage ? landingPages : files) << path;
    }
    importLandingPages(landingPages, files);
}

// Asks about each template in turn, then uploads the files; a template that cannot be read ends it all.
void QVAppDelegate::importLandingPages(QStringList landingPages, const QStringList &files)
{
    // With no templates left, the files are handed to the upload queue; its callback passes one
    // path to the uploader as a one-element list, and without an uploader that path is dropped.
    if (landingPages.isEmpty()) {
        UploadQueue::uploadFirstQueueRest(files, [this](const QString &first) {
            if (m_openFilesUploader)
                m_openFilesUploader({first});
        });
        return;
    }
    // landingPages is a copy, so taking the first here shortens only the list passed on to the
    // next round, and the alerts come one after another rather than all at once.
    const QString path = landingPages.takeFirst();
    Alert::ask({QStringLiteral("You are about to import a new landing page template. Do you want to override your "
                               "current custom landing page with this new template?"),
                QString(),
                {QStringLiteral("Import"), QStringLiteral("Cancel")}},
               [this, path, landingPages, files](int answer) {
                   // Answer 0 is the first button, "Import"; "Cancel" skips this template but
                   // moves on to the next one.
                   if (answer == 0 && !importLandingPage(path))
                       return;
                   importLandingPages(landingPages, files);
               },
               this);
}

// False when reading failed.
bool QVAppDelegate::importLandingPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Alert::show({QStringLiteral("Failed to read landing page file."), QString(), {QStringLiteral("Cancel")}});
        FW_LOG_ERROR(QStringLiteral("Failed to read landing page file: %1").arg(file.errorString()));
        return false;
    }
    // The file is read whole and decoded as UTF-8 before the settings window is opened at its
    // landing-page section.
    m_landingPageImporter(QString::fromUtf8(file.readAll()));
    openLandingPageEditor();
    return true;
}

QVWindowController *QVAppDelegate::windowController(Window window)
{
    // operator[] inserts an empty slot; without a factory the slot stays empty and null is
    // returned, so a factory set later is still used on the next request.
    auto &controller = m_windows[window];
    if (!controller) {
        const auto factory = m_windowFactories.find(window);
        if (factory == m_windowFactories.end() || !factory->second)
            return nullptr;
        controller = factory->second();
    }
    return controller.get();
}

void QVAppDelegate::showWindow(Window window)
{
    QVWindowController *controller = windowController(window);
    // The popover is closed even when no controller exists; settings are reloaded before the
    // window shows, the history after it.
    CoreEvents::closePopover();
    if (window == Window::Settings)
        CoreEvents::reloadSettings();
    if (controller)
        controller->showWindow();
    if (window == Window::History)
        CoreEvents::reloadHistory();
}

void QVAppDelegate::openSettingsWindow()
{
    showWindow(Window::Settings);
}

void QVAppDelegate::openConnectionSettings()
{
    openSettingsWindow();
    if (QVWindowController *settings = windowController(Window::Settings))
        settings->showSection("connections");
}

void QVAppDelegate::openLandingPageEditor()
{
    openSettingsWindow();
    if (QVWindowController *settings = windowController(Window::Settings))
        settings->showSection("landingPage");
    // The editor event is posted half a second after the settings window was asked to show.
    Dispatch::after(0.5, [] { CoreEvents::showLandingPageEditor(); });
}

void QVAppDelegate::openConnectionSettingsAndCreateNewCloud()
{
    openConnectionSettings();
    Dispatch::after(0.5, [] { CoreEvents::createNewCloudConnection(); });
}

void QVAppDelegate::openHistoryWindow()
{
    showWindow(Window::History);
}

void QVAppDelegate::openAboutWindow()
{
    showWindow(Window::About);
}

void QVAppDelegate::composeNote()
{
    showWindow(Window::ComposeNote);
}

void QVAppDelegate::openScreenRecordingWindow()
{
    showWindow(Window::ScreenRecording);
}

void QVAppDelegate::applicationReopened()
{
    // Only windows already created are told; none are built here.
    for (const auto &[window, controller] : m_windows) {
        if (controller)
            controller->reopened();
    }
}

void QVAppDelegate::showConnectionChooser(ConnectionChoice choice)
{
    // The chooser always runs on the main thread; without one, the choice is answered at once with
    // an empty key and both flags false.
    Dispatch::main([this, choice = std::move(choice)] {
        if (m_connectionChooser)
            m_connectionChooser(choice);
        else
            choice(QString(), false, false);
    });
}
