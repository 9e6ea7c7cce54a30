/*
 * Builds the status menu once. Quick actions close the popover before running, every item runs
 * queued, and each capture item is shown or hidden by whether its capture callback has been set.
 * The handlers read m_capture when triggered, so setCaptureActions can be called at any time.
 */
#include "menubar/status/StatusMenu.h"

#include "core/CoreEvents.h"
#include "menubar/MenuText.h"
#include "menubar/MenubarStrings.h"
#include "platform/base/Dispatch.h"

namespace {

// The whole-screen capture waits until the menu and the popover are off the screen.
constexpr double fullScreenshotDelaySeconds = 0.5;
}

StatusMenu::StatusMenu(Commands commands, QObject *parent) : QObject(parent)
{
    m_menu.setObjectName(QStringLiteral("statusMenu"));
    addQuickAction(MenubarStrings::uploadFromClipboard, [this] { uploadFromClipboard(); });
    m_fullScreenshot = addQuickAction(MenubarStrings::captureAndUploadScreen, [this] { uploadFullScreenshot(); });
    m_selectionScreenshot =
        addQuickAction(MenubarStrings::captureAndUploadSelection, [this] { uploadSelectionScreenshot(); });
    m_annotateScreenshot = addQuickAction(MenubarStrings::captureAndAnnotate, [this] { uploadAnnotateScreenshot(); });
    // The callbacks are checked again at call time, since a queued action can run after
    // setCaptureActions emptied them.
    m_androidScreenshot = addQuickAction(MenubarStrings::captureAndUploadAndroidScreen, [this] {
        if (m_capture.captureAndroidScreenshot)
            m_capture.captureAndroidScreenshot();
    });
    m_iOSScreenshot = addQuickAction(MenubarStrings::captureAndUploadiOSScreen, [this] {
        if (m_capture.captureiOSScreenshot)
            m_capture.captureiOSScreenshot();
    });
    // Screen recording has no capture callback, so it is never hidden here.
    addQuickAction(MenubarStrings::captureScreenRecording, std::move(commands.openScreenRecordingWindow));
    m_menu.addSeparator();
    addItem(MenubarStrings::preferences, std::move(commands.openSettingsWindow));
    addItem(MenubarStrings::aboutFerrywing, std::move(commands.openAboutWindow));
    addItem(MenubarStrings::quitFerrywing, std::move(commands.quitApp));
    connect(&m_menu, &QMenu::aboutToShow, this, [] { CoreEvents::closePopover(); });
    // An empty set hides all five capture items until real captures arrive.
    setCaptureActions({});
}

void StatusMenu::setCaptureActions(CaptureActions actions)
{
    m_capture = std::move(actions);
    // Full and selection captures share one callback, told apart by its bool: false for the whole
    // screen, true for a selection.
    m_fullScreenshot->setVisible(bool(m_capture.captureAndUploadScreenshot));
    m_selectionScreenshot->setVisible(bool(m_capture.captureAndUploadScreenshot));
    m_annotateScreenshot->setVisible(bool(m_capture.captureAndAnnotate));
    m_androidScreenshot->setVisible(bool(m_capture.captureAndroidScreenshot));
    m_iOSScreenshot->setVisible(bool(m_capture.captureiOSScreenshot));
}

QMenu *StatusMenu::menu()
{
    return &m_menu;
}

// Returns the action so callers can hide it; the menu owns it.
QAction *StatusMenu::addItem(const QString &title, std::function<void()> action)
{
    // Queued: the work runs after the menu has closed and its event has returned.
    return m_menu.addAction(MenuText::escaped(title), this, std::move(action), Qt::QueuedConnection);
}

QAction *StatusMenu::addQuickAction(const QString &title, std::function<void()> action)
{
    return addItem(title, [action = std::move(action)] {
        CoreEvents::closePopover();
        action();
    });
}

void StatusMenu::uploadFromClipboard()
{
    CoreEvents::uploadClipboard();
}

void StatusMenu::uploadFullScreenshot()
{
    // The callback is copied when the action fires, so a setCaptureActions during the 0.5 s delay
    // does not change which capture runs.
    Dispatch::after(fullScreenshotDelaySeconds, [capture = m_capture.captureAndUploadScreenshot] {
        if (capture)
            capture(false);
    });
}

void StatusMenu::uploadSelectionScreenshot()
{
    if (m_capture.captureAndUploadScreenshot)
        m_capture.captureAndUploadScreenshot(true);
}

void StatusMenu::uploadAnnotateScreenshot()
{
    if (m_capture.captureAndAnnotate)
        m_capture.captureAndAnnotate();
}
