#pragma once

#include "menubar/popover/PacedCall.h"
#include "platform/base/NotificationCenter.h"

#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ConnectionStore;
class PCProgressView;
class QAction;
class QLabel;
class QMenu;
class QPixmap;
class QVMenuBarPopoverItem;
class RecentUploadsList;
class UploadStatus;
class WindowOpener;

namespace Ui {
class PopupView;
}

// The content of the popover under the tray icon: the status line with the progress ring or the success mark, the
// queue count, the recent uploads, tips, the quick actions and the main menu with the connection switch.
// Driven by notifications; progress may arrive on any thread, the widgets change on the main thread only.
class QVPopupViewController : public QWidget
{
    Q_OBJECT
public:
    // Capture commands, set by the program when screenshots are available; their actions stay hidden until then.
    struct CaptureActions
    {
        std::function<void(bool selection)> captureAndUploadScreenshot;
        std::function<void()> captureAndAnnotate;
        std::function<void()> captureAndroidScreenshot = {};
        std::function<void()> captureiOSScreenshot = {};
    };
    // Reads a recorded shortcut (its stored archive) to show it beside a menu item; nullopt when unreadable.
    using ShortcutReader = std::function<std::optional<QKeySequence>(const QByteArray &archive)>;

    QVPopupViewController(ConnectionStore &connections, WindowOpener &windows, UploadStatus &uploadStatus,
                          QWidget *parent = nullptr);
    ~QVPopupViewController() override;

    // The popover host; a weak reference.
    void setStatusItemPopup(QVMenuBarPopoverItem *item);
    QVMenuBarPopoverItem *statusItemPopup() const;
    void setCaptureActions(CaptureActions actions);
    void setShortcutReader(ShortcutReader reader);
    // What the menu's Quit does: the program's quit, which stops the running transfers before it ends.
    void setQuitCommand(std::function<void()> quit);

    // The popover host's header art ("Topbar", "Topbar-Right"); a null image takes the header away.
    void setHeaderImage(const QPixmap &image);
    QLabel *headerImageView() const;
    // Progress of the running upload, 0.0 to 1.0; 0.0 when none runs. Safe from any thread.
    double uploadPercentage() const;

    void closePopover();
    void closeButtonPressed();
    void menuButtonPressed();
    void disableHelp();
    void updateActiveConnection(int tag);
    void updateQueue();

    void quitApp();
    void openSettingsWindow();
    void openAboutWindow();
    void openHistoryWindow();
    void help();
    void uploadFromClipboard();
    void captureScreenRecording();
    void composeNote();
    void captureAndUpload();
    void captureAndUploadSelection();
    void captureAndAnnotate();
    void captureAndroidScreenshot();
    void captureiOSScreenshot();

signals:
    // The recent-uploads list was built again; while it is open, once for the changes of one event-loop turn.
    void recentUploadsRefreshRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Shared;

    void setUpViews();
    void setUpLooks();
    void setUpButtons();
    void setUpStatusArea();
    void setUpMenus();
    QAction *addMenuItem(QMenu *menu, const QString &objectName, const QString &title,
                         void (QVPopupViewController::*action)());
    void observeNotifications();

    void popoverWillBeShown();
    void setUpHelp();
    void showTip(const QString &tip);
    void hideTip();
    void rebuildConnectionsMenu();
    void makeConnectionActive(int tag);
    void applyQuickActionShortcuts();
    void showShortcut(QAction *action, const QByteArray &data);
    void refresh();
    void rebuildRecentUploads();

    void setUploadPercentage(double percentage);
    void uploadEnd();
    void setImageStatus();
    void setStatus(const QString &text);
    void reloadPopover();
    void updateCaptureActionsVisibility();

    ConnectionStore &m_connections;
    WindowOpener &m_windows;
    UploadStatus &m_uploadStatus;
    std::unique_ptr<Ui::PopupView> m_ui;
    std::shared_ptr<Shared> m_shared;
    std::vector<NotificationCenter::Observer> m_observers;
    QPointer<QVMenuBarPopoverItem> m_statusItemPopup;
    CaptureActions m_captureActions;
    std::function<void()> m_quit;
    ShortcutReader m_shortcutReader;
    PCProgressView *m_progressView = nullptr;
    QTimer m_imageTimer;
    PacedCall m_listRebuild;
    QMenu *m_mainMenu = nullptr;
    QMenu *m_screenshotMenu = nullptr;
    QAction *m_connectionsMenuItem = nullptr;
    std::unique_ptr<RecentUploadsList> m_recentUploads;
};
