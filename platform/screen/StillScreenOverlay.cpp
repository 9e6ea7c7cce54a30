/*
 * Turns left-button drags into a rectangle spanned between the press point and the pointer. A
 * press records the corner and sets the dragging flag, each move redraws with the new selection,
 * and a left release hands the final rectangle to the subclass; a release without a press is
 * ignored.
 */
#include "platform/screen/StillScreenOverlay.h"

#include <QMouseEvent>

StillScreenOverlay::StillScreenOverlay(const QPixmap &stillPicture, const QRect &screenGeometry,
                                       Qt::WindowFlags extraFlags)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | extraFlags),
      m_stillPicture(stillPicture)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setGeometry(screenGeometry);
}

void StillScreenOverlay::start()
{
    show();
    raise();
    activateWindow();
}

void StillScreenOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_pressedAt = event->position().toPoint();
    dragStarted();
}

void StillScreenOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_selection = spannedTo(event->position().toPoint());
    update();
}

void StillScreenOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    dragEnded(spannedTo(event->position().toPoint()));
}

// Works whichever way the drag goes: pressed at (10,20) with the pointer at (4,30) gives x 4, y
// 20, width 6, height 10.
QRect StillScreenOverlay::spannedTo(QPoint point) const
{
    return QRect(std::min(point.x(), m_pressedAt.x()), std::min(point.y(), m_pressedAt.y()),
                 std::abs(point.x() - m_pressedAt.x()), std::abs(point.y() - m_pressedAt.y()));
}
