#pragma once

#include "core/app/StatusItemView.h"
#include "menubar/popover/PacedCall.h"
#include "platform/base/NotificationCenter.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class DropRoutine;
class PopoverWindow;
class QMenu;
class QSystemTrayIcon;
class QVDragDropView;
class QWidget;

// The status item: the tray icon (or, where the panel has no tray, a small status window) with its menu, and
// the popover that opens at the icon on whichever panel edge it sits. Everything runs on the main thread.
class QVMenuBarPopoverItem : public QObject, public StatusItemView
{
    Q_OBJECT
public:
    QVMenuBarPopoverItem(QWidget *viewController, const QIcon &image, const QIcon &alternateImage, DropRoutine &drops,
                         QMenu *menu);
    ~QVMenuBarPopoverItem() override;

    void setImage(const QIcon &image) override;
    void setAlternateImage(const QIcon &image);
    void drawRectWithImage() override;
    QIcon image() const;
    QIcon alternateImage() const;

    bool isActive() const;
    void setActive(bool active);
    QVDragDropView *getImageView() const;
    // The tray icon; null where the panel has no tray.
    QSystemTrayIcon *statusItem() const;
    // The popover's window, made on the first opening.
    QWidget *popoverWindow() const;

    void togglePopover();
    void showPopover();
    Q_INVOKABLE void hidePopover();

private:
    void showTrayIcon(QMenu *menu);
    void showStatusWindow();
    QRect iconGeometry() const;
    void placePopover();

    QPointer<QWidget> m_viewController;
    DropRoutine &m_drops;
    std::unique_ptr<QVDragDropView> m_imageView;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    // The tray host draws each icon it is given: a queue of small files changes the icon faster than anyone sees.
    PacedCall m_trayIconFrame;
    std::unique_ptr<PopoverWindow> m_popover;
    std::vector<NotificationCenter::Observer> m_observers;
    QIcon m_image;
    QIcon m_alternateImage;
    bool m_active = false;
    QPoint m_lastActivation;
    // A click on the icon first takes the focus from the open popover; that closing must not be undone at once.
    QElapsedTimer m_sinceFocusClose;
};
