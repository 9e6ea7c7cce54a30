#include "menubar/status/StatusMenu.h"

#include "core/CoreStrings.h"
#include "core/QVAppDelegate.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

namespace {

// The whole-screen capture waits until the menu and the popover are off the screen.
constexpr double fullScreenshotDelaySeconds = 0.5;

void post(const QString &name)
{
    NotificationCenter::defaultCenter().post(name);
}

}

StatusMenu::StatusMenu(Commands commands, QObject *parent) : QObject(parent)
{
    addQuickAction(QStringLiteral("Upload From Clipboard"), [this] { uploadFromClipboard(); });
    m_fullScreenshot = addQuickAction(QStringLiteral("Capture & Upload Screen"), [this] { uploadFullScreenshot(); });
    m_selectionScreenshot =
        addQuickAction(QStringLiteral("Capture & Upload Selection"), [this] { uploadSelectionScreenshot(); });
    m_annotateScreenshot = addQuickAction(QStringLiteral("Capture & Annotate"), [this] { uploadAnnotateScreenshot(); });
    addQuickAction(QStringLiteral("Capture Screen Recording"), [this] { uploadScreenRecording(); });
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("Preferences..."), this, std::move(commands.openSettingsWindow));
    m_menu.addAction(QStringLiteral("About Ferrywing"), this, std::move(commands.openAboutWindow));
    m_menu.addAction(QStringLiteral("Quit Ferrywing"), this, std::move(commands.quitApp));
    connect(&m_menu, &QMenu::aboutToShow, this, [] { post(CoreStrings::closePopover); });
    setCaptureActions({});
}

void StatusMenu::setCaptureActions(CaptureActions actions)
{
    m_capture = std::move(actions);
    m_fullScreenshot->setVisible(bool(m_capture.captureAndUploadScreenshot));
    m_selectionScreenshot->setVisible(bool(m_capture.captureAndUploadScreenshot));
    m_annotateScreenshot->setVisible(bool(m_capture.captureAndAnnotate));
}

QMenu *StatusMenu::menu()
{
    return &m_menu;
}

QAction *StatusMenu::addQuickAction(const QString &title, std::function<void()> action)
{
    return m_menu.addAction(title, this, [action = std::move(action)] {
        post(CoreStrings::closePopover);
        action();
    });
}

void StatusMenu::uploadFromClipboard()
{
    post(CoreStrings::uploadClipboard);
}

void StatusMenu::uploadFullScreenshot()
{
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

void StatusMenu::uploadScreenRecording()
{
    QVAppDelegate::shared()->openScreenRecordingWindow();
}
