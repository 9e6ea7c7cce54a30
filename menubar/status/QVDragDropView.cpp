/*
 * Draws the status icon in a widget and routes its input. Two icons and a highlight flag decide
 * what is painted, and each change of the shown icon emits shownImageChanged. Left clicks post a
 * notification, right clicks pop up the menu, and drags go to the drop routine.
 */
#include "menubar/status/QVDragDropView.h"

#include "menubar/MenubarStrings.h"
#include "menubar/status/DropRoutine.h"
#include "platform/base/NotificationCenter.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace {

constexpr int iconSize = 22;

}

QVDragDropView::QVDragDropView(DropRoutine &drops, QMenu *menu, QWidget *parent)
    : QWidget(parent), m_drops(drops), m_menu(menu)
{
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Ferrywing"));
}

// Every step of every upload names its icon, mostly the one already shown: only a change is drawn.
void QVDragDropView::setImage(const QIcon &image)
{
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    update();
    emit shownImageChanged();
}

void QVDragDropView::setAlternateImage(const QIcon &image)
{
    // The alternate image is only drawn while highlighted, so only then are a repaint and a signal
    // needed.
    m_alternateImage = image;
    if (!m_highlighted)
        return;
    update();
    emit shownImageChanged();
}

QIcon QVDragDropView::image() const
{
    return m_image;
}

QIcon QVDragDropView::alternateImage() const
{
    return m_alternateImage;
}

void QVDragDropView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
    emit shownImageChanged();
}

bool QVDragDropView::isHighlighted() const
{
    return m_highlighted;
}

QIcon QVDragDropView::shownImage() const
{
    return m_highlighted ? m_alternateImage : m_image;
}

QSize QVDragDropView::sizeHint() const
{
    // The icon's 22 pixels plus a 4-pixel margin on each side give 30 by 30.
    return {iconSize + 8, iconSize + 8};
}

void QVDragDropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_highlighted)
        painter.fillRect(rect(), palette().highlight());
    // Centred: in a 30-pixel view the icon starts at (30 - 22) / 2 = 4.
    const QRect target(QPoint((width() - iconSize) / 2, (height() - iconSize) / 2), QSize(iconSize, iconSize));
    shownImage().paint(&painter, target);
}

void QVDragDropView::mousePressEvent(QMouseEvent *event)
{
    // The click goes out as a togglePopover notification with this view as sender, which
    // QVMenuBarPopoverItem observes.
    if (event->button() == Qt::LeftButton)
        NotificationCenter::defaultCenter().post(MenubarStrings::togglePopover, {}, this);
}

void QVDragDropView::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the secondary button opens the menu, as on the tray icon.
    if (event->reason() != QContextMenuEvent::Mouse || !m_menu)
        return;
    // m_menu is a QPointer, so a deleted menu reads as null and the check above skips it.
    m_menu->popup(event->globalPos());
}

void QVDragDropView::dragEnterEvent(QDragEnterEvent *event)
{
    m_drops.dragEnter(event);
}

void QVDragDropView::dropEvent(QDropEvent *event)
{
    m_drops.drop(event);
}
