#pragma once

#include "core/connections/ConnectionChoice.h"
#include "core/connections/ConnectionStore.h"
#include "core/shortcuts/GlobalShortcuts.h"
#include "core/app/QVWindowController.h"
#include "core/app/SettingsFollowers.h"
#include "core/app/UploadStatus.h"
#include "core/app/WindowOpener.h"
#include "core/history/QVUpload.h"
#include "core/history/UploadDeleter.h"
#include "platform/base/NotificationCenter.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVSyncDriver;

// The application's one delegate: launch, the connection store, the network flag, the in-progress record and
// the window openers through which every subsystem brings up a window. The windows see it only through the roles it
// plays for them.
class QVAppDelegate : public QObject, public WindowOpener, public UploadStatus, public SettingsFollowers
{
    Q_OBJECT
public:
    using ConnectionChooser = std::function<void(ConnectionChoice)>;
    using Work = std::function<void()>;
    using FilesHandler = std::function<void(const QStringList &paths)>;

    // Launch steps and handlers whose subsystems plug in their own work; a step without one does nothing.
    enum class Step {
        ReloadObserverStatus,
        StopScreenshotQuery,
        DoSync,
        InstallServicesProvider,
        ImportOldHistory,
        LandingPageUpgrade,
        SetUpSync,
        WelcomeFerrywing4,
        ImportFerrywing3Preferences,
        SetUpZone,
        SetUpWebserver,
    };
    enum class Window { Settings, History, About, ComposeNote, ScreenRecording };
    using WindowFactory = std::function<std::unique_ptr<QVWindowController>()>;

    QVAppDelegate();
    ~QVAppDelegate() override;
    static QVAppDelegate *shared();

    void setStep(Step step, Work work);
    void setWindowFactory(Window window, WindowFactory factory);
    void setConnectionChooser(ConnectionChooser chooser);
    // Starts an upload of files opened with the application (the upload engine plugs in here).
    void setOpenFilesUploader(FilesHandler uploader);
    // The text of a landing-page template opened with the application becomes the custom landing page here.
    void setLandingPageImporter(std::function<void(const QString &text)> importer);

    ConnectionStore &connectionStore();
    // The system-wide shortcuts; subsystems give the commands their actions here.
    GlobalShortcuts &shortcuts();
    void resetShortcutRegistration();
    void registerConnectionShortcuts() override;
    void unregisterShortcutForConnection(const QString &connectionKey) override;
    // The upload engine plugs in here to carry out the history's remote deletes; null until it has.
    void setUploadDeleter(std::shared_ptr<UploadDeleter> deleter);
    std::shared_ptr<UploadDeleter> uploadDeleter() const;
    // History sync plugs in here; until it has, changes of the history are not pushed anywhere.
    void setSyncDriver(QVSyncDriver *driver);
    QVSyncDriver *syncDriver() const;
    // Pushes a change of the history ("create" or "delete") to history sync.
    void sendUpdate(const QVariantMap &record, const QString &action);
    // What a history entry's delete from its server needs: these connections, the upload deleter, history sync.
    QVUpload::Services deleteServices();

    void applicationDidFinishLaunching();
    bool didFinishLaunching() const;
    void applicationOpenFiles(const QStringList &paths);
    void applicationWillTerminate();

    std::optional<bool> internetConnection() const;  // nullopt until the first check, which readers take as NO
    bool hasInternetConnection() const;
    void reachabilityCheck();
    bool darkMode() const;
    void setUpYosemiteStuff();
    // The status icon's image name for a state ("alt", "0" ... "100", "nonet", "success", "error"; empty: idle).
    QString getIconName(const QString &state);
    void setUpLogging();
    void importAndUpgrade();
    void importFerrywing3Preferences() override;
    void reloadObserverStatus() override;
    // The desktop activated or deactivated the program: each checks the screenshot watch again.
    void applicationDidBecomeActive();
    void applicationDidResignActive();

    QVariantMap uploadInProgress() const override;
    void setUploadInProgress(const QVariantMap &record) override;

    void openSettingsWindow() override;
    void openConnectionSettings() override;
    void openLandingPageEditor();
    void openConnectionSettingsAndCreateNewCloud();
    void openHistoryWindow() override;
    void openAboutWindow() override;
    void composeNote() override;
    void openScreenRecordingWindow() override;
    // A start of the program with nothing to open while it runs.
    void applicationReopened();
    void showConnectionChooser(ConnectionChoice choice);

private:
    void runStep(Step step);
    QVWindowController *windowController(Window window);
    void showWindow(Window window);
    void importLandingPages(QStringList landingPages, const QStringList &files);
    bool importLandingPage(const QString &path);

    ConnectionStore m_connectionStore;
    GlobalShortcuts m_shortcuts;
    std::map<Step, Work> m_steps;
    std::map<Window, WindowFactory> m_windowFactories;
    std::map<Window, std::unique_ptr<QVWindowController>> m_windows;
    ConnectionChooser m_connectionChooser;
    FilesHandler m_openFilesUploader;
    std::shared_ptr<UploadDeleter> m_uploadDeleter;
    QVSyncDriver *m_syncDriver = nullptr;
    std::function<void(const QString &)> m_landingPageImporter;
    std::vector<NotificationCenter::Observer> m_observers;

    bool m_didFinishLaunching = false;
    std::atomic<int> m_internetConnection{-1};
    std::atomic<bool> m_darkMode{false};
    mutable QMutex m_uploadInProgressMutex;
    QVariantMap m_uploadInProgress;
};
