#pragma once

#include "menubar/popover/QVPopupViewController.h"

#include <QMenu>
#include <QObject>

#include <functional>

// The status icon's menu: the quick actions (clipboard upload and captures) and the application's commands.
// Opening it closes the popover.
class StatusMenu : public QObject
{
    Q_OBJECT
public:
    using CaptureActions = QVPopupViewController::CaptureActions;
    // The status-item controller's menu actions.
    struct Commands
    {
        std::function<void()> openScreenRecordingWindow;
        std::function<void()> openSettingsWindow;
        std::function<void()> openAboutWindow;
        std::function<void()> quitApp;
    };

    explicit StatusMenu(Commands commands, QObject *parent = nullptr);
    // Capture items are hidden until the captures are there.
    void setCaptureActions(CaptureActions actions);
    QMenu *menu();

private:
    QAction *addItem(const QString &title, std::function<void()> action);
    QAction *addQuickAction(const QString &title, std::function<void()> action);
    void uploadFromClipboard();
    void uploadFullScreenshot();
    void uploadSelectionScreenshot();
    void uploadAnnotateScreenshot();

    QMenu m_menu;
    CaptureActions m_capture;
    QAction *m_fullScreenshot = nullptr;
    QAction *m_selectionScreenshot = nullptr;
    QAction *m_annotateScreenshot = nullptr;
    QAction *m_androidScreenshot = nullptr;
    QAction *m_iOSScreenshot = nullptr;
};
