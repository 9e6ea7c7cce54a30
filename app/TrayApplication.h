#pragma once

#include "app/DelegateUploadHost.h"
#include "app/SyncSetUp.h"
#include "capture/ScreenshotCommands.h"
#include "capture/SystemScreenshotDetection.h"
#include "capture/phone/AndroidScreenshot.h"
#include "capture/phone/IosScreenshot.h"
#include "core/app/QVAppController.h"
#include "core/upgrade/FirstRunUpgrades.h"
#include "core/upgrade/PreferencesImport.h"
#include "core/app/QVAppDelegate.h"
#include "core/app/QVServicesProvider.h"
#include "core/upgrade/QVWelcomeFerrywing4WindowController.h"
#include "menubar/chooser/ConnectionChooser.h"
#include "menubar/dropzone/DropZone.h"
#include "menubar/popover/QVPopupViewController.h"
#include "menubar/status/DropRoutine.h"
#include "menubar/status/EngineUploadStarter.h"
#include "menubar/status/StatusMenu.h"

#include <QStringList>

#include <memory>

// The tray program put together: the delegate, the status-item controller with the tray icon and its popover,
// the drop targets and the command-line requests, all handing their items to the upload engine.
class TrayApplication
{
public:
    TrayApplication();
    ~TrayApplication();
    TrayApplication(const TrayApplication &) = delete;
    TrayApplication &operator=(const TrayApplication &) = delete;

    QVAppDelegate &delegate();
    // Builds the status item, then runs the launch sequence.
    void launch();
    // A request from the command line of this or a later start (see CommandLine).
    void handle(const QStringList &message);
    // What the tray menu's Quit does.
    void quit();

private:
    // The windows the delegate opens, each made on its first opening.
    void registerWindows();
    void uploadOpenedFiles(const QStringList &paths);
    // Each command's shortcut does what the menus' entry does.
    void setUpShortcuts(const QVPopupViewController::CaptureActions &captures);
    void setUpFirstRun();

    QVAppDelegate m_delegate;
    // Handed to upload/ for as long as the program runs.
    DelegateUploadHost m_uploadHost{m_delegate};
    SyncSetUp m_sync{m_delegate};
    EngineUploadStarter m_uploads;
    QVServicesProvider m_services;
    ScreenshotCommands m_screenshots;
    AndroidScreenshot m_androidScreenshots;
    IosScreenshot m_iOSScreenshots;
    SystemScreenshotDetection m_screenshotDetection;
    FirstRunUpgrades m_upgrades;
    PreferencesImport m_preferencesImport;
    std::unique_ptr<QVWelcomeFerrywing4WindowController> m_welcomeFerrywing4WindowController;
    DropRoutine m_drops;
    ConnectionChooser m_chooser;
    DropZone m_zone;
    StatusMenu m_statusMenu;
    QVPopupViewController m_popup;
    // Last, so that the status item it owns goes before the menu, the popover content and the drop routine.
    QVAppController m_controller;
};
