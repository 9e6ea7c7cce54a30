#include "app/TrayApplication.h"

#include "app/CommandLine.h"
#include "capture/annotation/QVScreenshotAnnotationWindowController.h"
#include "capture/note/QVComposeNoteWindowController.h"
#include "capture/ScreenRecording/QVScreenRecordWindowController.h"
#include "connectors/landingpage/QVLandingPageService.h"
#include "core/CoreStrings.h"
#include "core/QVCoreDataService.h"
#include "menubar/NotBuiltYet.h"
#include "menubar/about/QVCreditsWindowController.h"
#include "menubar/history/QVHistoryViewController.h"
#include "menubar/status/QVMenuBarPopoverItem.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "settings/QVSettingsViewController.h"
#include "upload/EngineUploadDeleter.h"
#include "upload/QVSSHUpload.h"
#include "upload/UploadStaging.h"

TrayApplication::TrayApplication()
    : m_services(m_uploads), m_drops(m_uploads), m_chooser(m_delegate.connectionStore(), m_drops),
      m_zone(m_drops),
      m_statusMenu({[this] { m_controller.openSettingsWindow(); }, [this] { m_controller.openAboutWindow(); },
                    [this] { m_controller.quitApp(); }}),
      m_controller(QVCoreDataService::sharedInstance(), m_uploads)
{
    m_delegate.setOpenFilesUploader([this](const QStringList &paths) { uploadOpenedFiles(paths); });
    m_delegate.setUploadDeleter(std::make_shared<EngineUploadDeleter>());
    m_delegate.setLandingPageImporter(&QVLandingPageService::saveCustomLandingPage);
    m_delegate.setStep(QVAppDelegate::Step::ReloadObserverStatus, [this] { m_screenshotDetection.reloadObserverStatus(); });
    m_delegate.setStep(QVAppDelegate::Step::StopScreenshotQuery, [this] { m_screenshotDetection.stopQuery(); });
    m_delegate.setStep(QVAppDelegate::Step::SetUpZone, [this] { m_zone.setUpZone(); });
    QVHistoryViewController::registerWith(m_delegate);
    QVCreditsWindowController::registerWith(m_delegate);
    QVComposeNoteWindowController::registerWith(m_delegate);
    QVScreenRecordWindowController::registerWith(m_delegate);
    QVSettingsViewController::registerWith(m_delegate,
                                           [](const QString &key) { QVSSHUpload::create()->testConnectionWith(key); });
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
    m_screenshots.setAnnotationEditor(&QVScreenshotAnnotationWindowController::openEditor);
    m_statusMenu.setCaptureActions(captures);
    m_popup.setCaptureActions(captures);
    const NotBuiltYet notBuiltYet = NotBuiltYet::inThisVersion();
    m_statusMenu.setNotBuiltYet(notBuiltYet);
    m_popup.setNotBuiltYet(notBuiltYet);
    m_delegate.setConnectionChooser(
        [this](QVAppDelegate::ConnectionChoice choice) { m_chooser.showConnectionChooser(std::move(choice)); });
}

QVAppDelegate &TrayApplication::delegate()
{
    return m_delegate;
}

void TrayApplication::launch()
{
    m_controller.awakeFromNib([this](const QIcon &image, const QIcon &alternateImage) {
        auto item = std::make_unique<QVMenuBarPopoverItem>(&m_popup, image, alternateImage, m_drops, m_statusMenu.menu());
        m_popup.setStatusItemPopup(item.get());
        return item;
    });
    UploadStaging::removeLeftovers();
    m_delegate.applicationDidFinishLaunching();
}

void TrayApplication::handle(const QStringList &message)
{
    switch (CommandLine::kind(message)) {
    case CommandLine::Kind::Nothing:
        break;
    case CommandLine::Kind::OpenFiles:
        m_delegate.applicationOpenFiles(CommandLine::files(message));
        break;
    case CommandLine::Kind::UploadText:
        m_services.uploadTextFromServicesMenu(CommandLine::text(message));
        break;
    case CommandLine::Kind::UploadClipboard:
        NotificationCenter::defaultCenter().post(CoreStrings::uploadClipboard);
        break;
    }
}

// Files opened with the program are uploaded like screenshots but stay where they are.
void TrayApplication::uploadOpenedFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const std::shared_ptr<QVSSHUpload> engine = QVSSHUpload::create();
    engine->setScreenshot(true);
    engine->setDoNotRemove(true);
    engine->upload(paths.first());
}
