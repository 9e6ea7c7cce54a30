/*
 * Owns the status icon and the popover window and keeps them in step. The drag-drop view holds the
 * shown image; with a tray each change reaches the tray icon through a paced call, and without one
 * the view itself is shown as a small window. Clicks on either post togglePopover, which the
 * constructor's observer routes to togglePopover here. Showing creates the popover once, places it
 * at the icon and activates it; hiding clears the highlight and refreshes the icon. Turning to
 * another program closes the popover and starts a grace timer.
 */
#include "menubar/status/QVMenuBarPopoverItem.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "menubar/MenubarStrings.h"
#include "menubar/status/PopoverPlacement.h"
#include "menubar/status/PopoverWindow.h"
#include "menubar/status/QVDragDropView.h"
#include "platform/base/Log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {

// Example: the popover loses focus and closes at t. A click at t + 120 ms is ignored, while one at
// t + 400 ms opens it again.
constexpr qint64 focusCloseGraceMs = 300;

QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

}

QVMenuBarPopoverItem::QVMenuBarPopoverItem(QWidget *viewController, const QIcon &image, const QIcon &alternateImage,
                                           DropRoutine &drops, QMenu *menu)
    : m_viewController(viewController),
      m_drops(drops),
      m_imageView(std::make_unique<QVDragDropView>(drops, menu)),
      m_trayIconFrame(PacedCall::frameMilliseconds, [this] { m_statusItem->setIcon(m_imageView->shownImage()); })
{
    // The alternate image is set after the image so that a null alternate falls back to it.
    setImage(image);
    setAlternateImage(alternateImage);
    m_imageView->setAlternateImage(m_alternateImage);
    m_imageView->setImage(m_image);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        showTrayIcon(menu);
    else
        showStatusWindow();

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Tray clicks and clicks on the status window both end up here through the notification.
    m_observers.push_back(
        center.addObserver(MenubarStrings::togglePopover, [this](const Notification &) { togglePopover(); }));
}

// Deleting the popover window deletes its children, the content among them, so the content is
// detached first. m_viewController is a QPointer, so content already deleted is skipped.
QVMenuBarPopoverItem::~QVMenuBarPopoverItem()
{
    // The content belongs to whoever made it, not to the popover window.
    if (m_popover && m_viewController)
        m_viewController->setParent(nullptr);
}

void QVMenuBarPopoverItem::showTrayIcon(QMenu *menu)
{
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setToolTip(QStringLiteral("Ferrywing"));
    m_statusItem->setContextMenu(menu);
    m_statusItem->setIcon(m_imageView->shownImage());
    connect(m_imageView.get(), &QVDragDropView::shownImageChanged, this, [this] { m_trayIconFrame.request(); });
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click toggles; the context menu is left to the tray through setContextMenu.
        if (reason != QSystemTrayIcon::Trigger)
            return;
        // The click position is kept for iconGeometry when the tray reports no geometry.
        m_lastActivation = QCursor::pos();
        NotificationCenter::defaultCenter().post(MenubarStrings::togglePopover, {}, m_imageView.get());
    });
    m_statusItem->show();
}

// Without a tray the icon lives in a small window of its own at the top right of the screen.
void QVMenuBarPopoverItem::showStatusWindow()
{
    FW_LOG_INFO(QStringLiteral("No system tray available, showing the status window instead"));
    m_imageView->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // A fixed size: a tiling desktop (sway) floats such a window instead of giving it the whole screen.
    m_imageView->setFixedSize(m_imageView->sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Example: with an available area from 0 to 1919 and a width of 30, x = 1890, so the
        // window's right edge is on 1919.
        m_imageView->move(available.right() - m_imageView->width() + 1, available.top());
    }
    m_imageView->show();
}

void QVMenuBarPopoverItem::setImage(const QIcon &image)
{
    m_image = image;
}

void QVMenuBarPopoverItem::setAlternateImage(const QIcon &image)
{
    // A null alternate falls back to the image, unless that is null too.
    m_alternateImage = image.isNull() && !m_image.isNull() ? m_image : image;
}

void QVMenuBarPopoverItem::drawRectWithImage()
{
    m_imageView->setImage(m_active ? m_alternateImage : m_image);
}

QIcon QVMenuBarPopoverItem::image() const
{
    return m_image;
}

QIcon QVMenuBarPopoverItem::alternateImage() const
{
    return m_alternateImage;
}

bool QVMenuBarPopoverItem::isActive() const
{
    return m_active;
}

void QVMenuBarPopoverItem::setActive(bool active)
{
    m_active = active;
    m_imageView->update();
}

QVDragDropView *QVMenuBarPopoverItem::getImageView() const
{
    return m_imageView.get();
}

QSystemTrayIcon *QVMenuBarPopoverItem::statusItem() const
{
    return m_statusItem.get();
}

QWidget *QVMenuBarPopoverItem::popoverWindow() const
{
    return m_popover.get();
}

void QVMenuBarPopoverItem::togglePopover()
{
    const bool visible = m_popover && m_popover->isVisible();
    // Only an opening is suppressed; closing is never blocked.
    if (!visible && m_sinceFocusClose.isValid() && m_sinceFocusClose.elapsed() < focusCloseGraceMs) {
        FW_LOG_INFO(QStringLiteral("A click on the icon right after the popover closed is taken for the closing one"));
        return;
    }
    m_imageView->setHighlighted(!visible);
    if (visible)
        hidePopover();
    else
        showPopover();
}

void QVMenuBarPopoverItem::showPopover()
{
    setActive(true);
    if (!m_popover) {
        m_popover = std::make_unique<PopoverWindow>(m_viewController, m_drops);
        connect(m_popover.get(), &PopoverWindow::leftForAnotherProgram, this, [this] {
            m_sinceFocusClose.start();
            hidePopover();
        });
    }
    // Posted on every show request, also when the popover is already visible; placement and
    // activation happen only for a hidden one.
    NotificationCenter::defaultCenter().post(MenubarStrings::popoverWillBeShown);
    if (m_popover->isVisible())
        return;
    placePopover();
    m_popover->show();
    m_popover->raise();
    m_popover->activateWindow();
}

void QVMenuBarPopoverItem::hidePopover()
{
    setActive(false);
    if (m_popover && m_popover->isVisible())
        m_popover->hide();
    m_imageView->setHighlighted(false);
    // While an upload runs, the icon is redrawn from its cached percentage.
    if (SecureDefaults::shared().value(CoreSettings::isUploading))
        CoreEvents::updateMenuBarIconWithCachedPercentage();
    else
        CoreEvents::updateMenuBarIcon();
}

// The tray reports where its icon is when it can (XEmbed); a StatusNotifierItem host does not, so the click's
// position stands in for it.
QRect QVMenuBarPopoverItem::iconGeometry() const
{
    // The sources are tried in order: tray geometry, the last tray click as a 1x1 rectangle, the
    // status window's frame, and finally the cursor.
    if (m_statusItem) {
        const QRect tray = m_statusItem->geometry();
        if (tray.isValid() && !tray.isEmpty())
            return tray;
        if (!m_lastActivation.isNull())
            return {m_lastActivation, QSize(1, 1)};
    }
    if (m_imageView->isVisible())
        return m_imageView->frameGeometry();
    return {QCursor::pos(), QSize(1, 1)};
}

void QVMenuBarPopoverItem::placePopover()
{
    // Sized first, so the placement uses the content's current size.
    m_popover->adjustSize();
    const QRect anchor = iconGeometry();
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the popover stays wherever it already is.
    if (!screen)
        return;
    const QPoint position =
        PopoverPlacement::position(anchor, screen->geometry(), screen->availableGeometry(), m_popover->size());
    FW_LOG_INFO(QStringLiteral("Popover at %1 for the icon at %2")
                    .arg(describe(QRect(position, m_popover->size())), describe(anchor)));
    m_popover->move(position);
}
