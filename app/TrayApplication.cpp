/*
 * Builds and wires the tray program. The constructor installs the upload host, hands the delegate
 * its callbacks and launch steps, registers the windows, and shares one set of capture actions
 * between the status menu, the popover and the global shortcuts. launch then builds the status
 * item and runs the delegate's launch sequence, and handle dispatches each command-line message by
 * its kind. The destructor uninstalls the host, so upload code no longer reaches the object being
 * destroyed.
 */
#include "app/TrayApplication.h"

#include "app/CommandLine.h"
#include "capture/annotation/QVScreenshotAnnotationWindowController.h"
#include "capture/note/QVComposeNoteWindowController.h"
#include "capture/ScreenRecording/QVScreenRecordWindowController.h"
#include "connectors/landingpage/QVLandingPageService.h"
#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "core/history/QVUpload.h"
#include "core/shortcuts/QVShortcut.h"
#include "core/SecureDefaults.h"
#include "menubar/ImportableSettings.h"
#include "menubar/about/QVCreditsWindowController.h"
#include "menubar/history/QVHistoryViewController.h"
#include "menubar/history/UploadActions.h"
#include "menubar/popover/Ferrywing3PreferencesPanel.h"
#include "menubar/status/QVMenuBarPopoverItem.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"
#include "settings/QVSettingsViewController.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/engine/TransportUploadDeleter.h"
#include "upload/engine/UploadEngine.h"
#include "upload/engine/UploadStaging.h"

#include <QStandardPaths>

// Members are built in declaration order, not this list's order: m_controller comes last, so the
// status-menu lambdas that call it capture this and reach it only when run, after construction.
TrayApplication::TrayApplication()
    : m_services(m_uploads),
      m_upgrades(SecureDefaults::shared(), HistoryStore::sharedInstance(),
                 FileLocations::applicationSupportDirectory()),
      m_preferencesImport(SecureDefaults::shared(), ImportableSettings::all(), &Ferrywing3PreferencesPanel::choose),
      m_drops(m_uploads, std::bind_front(&QVAppDelegate::showConnectionChooser, &m_delegate)),
      m_chooser(m_delegate.connectionStore(), m_drops),
      m_zone(m_drops),
      m_statusMenu({[this] { m_delegate.openScreenRecordingWindow(); }, [this] { m_controller.openSettingsWindow(); },
                    [this] { m_controller.openAboutWindow(); }, [this] { m_controller.quitApp(); }}),
      m_popup(m_delegate),
      m_controller(HistoryStore::sharedInstance(), m_uploads)
{
    // Stays installed while this object lives; the destructor removes it.
    UploadHost::install(&m_uploadHost);
    m_delegate.setOpenFilesUploader([this](const QStringList &paths) { uploadOpenedFiles(paths); });
    m_delegate.setUploadDeleter(std::make_shared<TransportUploadDeleter>(m_delegate.connectionStore()));
    UploadActions::Services actions = UploadActions::services();
    // The delete services are fetched from the delegate at each call, not once here.
    actions.deleteFromServer = [this](const QVariantMap &record, std::function<void(bool removeEntry)> finished) {
        QVUpload(record, m_delegate.deleteServices()).deleteFromServer(std::move(finished));
    };
    UploadActions::setServices(std::move(actions));
    m_delegate.setLandingPageImporter(&QVLandingPageService::saveCustomLandingPage);
    m_delegate.setStep(QVAppDelegate::Step::ReloadObserverStatus, [this] { m_screenshotDetection.reloadObserverStatus(); });
    m_delegate.setStep(QVAppDelegate::Step::StopScreenshotQuery, [this] { m_screenshotDetection.stopQuery(); });
    m_delegate.setStep(QVAppDelegate::Step::SetUpZone, [this] { m_zone.setUpZone(); });
    QVHistoryViewController::registerWith(m_delegate);
    QVCreditsWindowController::registerWith(m_delegate);
    QVComposeNoteWindowController::registerWith(m_delegate);
    QVScreenRecordWindowController::registerWith(m_delegate);
    QVSettingsViewController::registerWith(m_delegate, &TestAndDeleteFrame::testConnectionWith);
    // The first action takes true to capture a selection and false to capture the whole screen;
    // the shortcuts below use both.
    const QVPopupViewController::CaptureActions captures{
        [this](bool selection) { m_screenshots.captureAndUploadScreenshot(selection); },
        [this] { m_screenshots.captureAndAnnotate(); },
        [this] {
            FW_LOG_INFO(QStringLiteral("Android screenshot requested..."));
            m_androidScreenshots.captureAndroidScreenshot();
        },
        [this] {
            FW_LOG_INFO(QStringLiteral("iOS screenshot requested..."));
            m_iOSScreenshots.captureiOSScreenshot();
        }};
    // The annotate capture opens its result in this editor.
    m_screenshots.setAnnotationEditor(&QVScreenshotAnnotationWindowController::openEditor);
    m_statusMenu.setCaptureActions(captures);
    m_popup.setCaptureActions(captures);
    m_popup.setQuitCommand([this] { m_controller.quitApp(); });
    setUpShortcuts(captures);
    setUpFirstRun();
    m_delegate.setConnectionChooser(
        [this](QVAppDelegate::ConnectionChoice choice) { m_chooser.showConnectionChooser(std::move(choice)); });
}

TrayApplication::~TrayApplication()
{
    UploadHost::install(nullptr);
}

void TrayApplication::setUpShortcuts(const QVPopupViewController::CaptureActions &captures)
{
    GlobalShortcuts &shortcuts = m_delegate.shortcuts();
    shortcuts.setCommandAction(CoreStrings::Shortcut::captureSelection,
                               [captures] { captures.captureAndUploadScreenshot(true); });
    shortcuts.setCommandAction(CoreStrings::Shortcut::captureAnnotate, captures.captureAndAnnotate);
    shortcuts.setCommandAction(CoreStrings::Shortcut::captureScreen,
                               [captures] { captures.captureAndUploadScreenshot(false); });
    shortcuts.setCommandAction(CoreStrings::Shortcut::captureAndroid, captures.captureAndroidScreenshot);
    shortcuts.setCommandAction(CoreStrings::Shortcut::captureiOS, captures.captureiOSScreenshot);
    // Yields a key sequence only for an archive that unarchives and holds a key; a failing or
    // keyless archive gives nullopt.
    m_popup.setShortcutReader([](const QByteArray &archive) -> std::optional<QKeySequence> {
        const std::optional<QVShortcut> shortcut = QVShortcut::unarchive(archive);
        return shortcut && shortcut->hasKey() ? std::optional(shortcut->keySequence()) : std::nullopt;
    });
}

void TrayApplication::setUpFirstRun()
{
    // Only registered here; the delegate decides when each step runs.
    m_delegate.setStep(QVAppDelegate::Step::ImportOldHistory, [this] { m_upgrades.importOldHistory(); });
    m_delegate.setStep(QVAppDelegate::Step::ImportFerrywing3Preferences,
                       [this] { m_preferencesImport.importFerrywing3Preferences(); });
    m_delegate.setStep(QVAppDelegate::Step::LandingPageUpgrade, [this] {
        m_upgrades.landingPageUpgrade(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                      &QVLandingPageService::saveCustomLandingPage);
    });
    m_delegate.setStep(QVAppDelegate::Step::WelcomeFerrywing4, [this] {
        // The window controller is made on demand and owned by this object; making a new one
        // destroys any earlier one. Its callback opens the connection settings to create a new
        // cloud.
        QVWelcomeFerrywing4WindowController::welcomeFerrywing4([this] {
            m_welcomeFerrywing4WindowController = std::make_unique<QVWelcomeFerrywing4WindowController>(
                [this] { m_delegate.openConnectionSettingsAndCreateNewCloud(); });
            return m_welcomeFerrywing4WindowController.get();
        });
    });
}

QVAppDelegate &TrayApplication::delegate()
{
    return m_delegate;
}

void TrayApplication::launch()
{
    // The item refers to the popover, the drop routine and the status menu, which are declared
    // before m_controller and so outlive the item it owns.
    m_controller.awakeFromNib([this](const QIcon &image, const QIcon &alternateImage) {
        auto item = std::make_unique<QVMenuBarPopoverItem>(&m_popup, image, alternateImage, m_drops, m_statusMenu.menu());
        // The popover is told which item shows it.
        m_popup.setStatusItemPopup(item.get());
        return item;
    });
    UploadStaging::removeLeftovers();
    // Shortcuts stored by another program (a script, the desktop's settings tools) take effect at once too.
    UserDefaults::standard().followExternalChanges();
    // Runs the launch steps registered in the constructor, so the wiring above must be complete
    // first.
    m_delegate.applicationDidFinishLaunching();
}

void TrayApplication::quit()
{
    m_controller.quitApp();
}

void TrayApplication::handle(const QStringList &message)
{
    switch (CommandLine::kind(message)) {
    case CommandLine::Kind::Nothing:
        // An empty message comes from a start without arguments.
        m_delegate.applicationReopened();
        break;
    case CommandLine::Kind::OpenFiles:
        m_delegate.applicationOpenFiles(CommandLine::files(message));
        break;
    case CommandLine::Kind::UploadText:
        m_services.uploadTextFromServicesMenu(CommandLine::text(message));
        break;
    case CommandLine::Kind::UploadClipboard:
        CoreEvents::uploadClipboard();
        break;
    case CommandLine::Kind::Command:
        // The sending start already refused names not in the command list.
        m_delegate.shortcuts().runCommand(CommandLine::command(message));
        break;
    }
}

// Files opened with the program are uploaded like screenshots but stay where they are.
void TrayApplication::uploadOpenedFiles(const QStringList &paths)
{
    // Only the first path is uploaded here.
    if (paths.isEmpty())
        return;
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    // Uploaded like a screenshot, but setDoNotRemove keeps the file in place.
    engine->setScreenshot(true);
    engine->setDoNotRemove(true);
    engine->upload(paths.first());
}
