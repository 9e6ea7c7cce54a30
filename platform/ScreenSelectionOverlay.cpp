/*
 * Full-screen selection window. It paints a frozen picture of the screen, dims it, and redraws the
 * dragged rectangle undimmed with a border. A left press starts a drag and mouse moves resize the
 * rectangle. Release converts the rectangle to device pixels and emits selected, while Escape
 * emits cancelled. finish sets m_finished, releases the grabs and closes the window before either
 * signal is emitted, so closeEvent emits cancelled only when the window is closed some other way.
 * WA_DeleteOnClose then deletes the widget.
 */
#include "platform/ScreenSelectionOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor dimming(0, 0, 0, 110);
const QColor selectionBorder(80, 160, 255);

// Builds a normalized rectangle from any two corners: (50,40) to (10,20) gives (10,20) with size
// 40×20. Both zero width and zero height make an empty selection.
QRect spannedBy(QPoint from, QPoint to)
{
    const QPoint topLeft(std::min(from.x(), to.x()), std::min(from.y(), to.y()));
    return QRect(topLeft, QSize(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())));
}

}

ScreenSelectionOverlay::ScreenSelectionOverlay(const QPixmap &frozenScreen, const QRect &screenGeometry)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_frozenScreen(frozenScreen)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    // Tracking delivers moves without a pressed button too, but mouseMoveEvent ignores them unless
    // a drag is under way.
    setMouseTracking(true);
    setGeometry(screenGeometry);
}

void ScreenSelectionOverlay::start()
{
    show();
    raise();
    activateWindow();
}

void ScreenSelectionOverlay::paintEvent(QPaintEvent *)
{
    // The grab only succeeds once the window is viewable, which it is by its first paint.
    if (!m_inputGrabbed) {
        grabKeyboard();
        grabMouse();
        m_inputGrabbed = true;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), m_frozenScreen);
    painter.fillRect(rect(), dimming);
    if (m_selection.isEmpty())
        return;
    // Redraws the selected part from the source pixels, so it shows undimmed over the dimmed
    // picture.
    painter.drawPixmap(m_selection, m_frozenScreen, pixelArea(m_selection));
    painter.setPen(selectionBorder);
    // Shrinks the rectangle by one pixel so the border stays inside the selection.
    painter.drawRect(m_selection.adjusted(0, 0, -1, -1));
}

void ScreenSelectionOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_origin = event->position().toPoint();
    m_selection = QRect();
    update();
}

void ScreenSelectionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_selection = spannedBy(m_origin, event->position().toPoint());
    update();
}

// A click without a drag selects nothing; the overlay stays until an area is dragged out or Escape is pressed.
void ScreenSelectionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    m_selection = spannedBy(m_origin, event->position().toPoint());
    // A click without movement leaves the overlay open, waiting for a new drag.
    if (m_selection.isEmpty()) {
        update();
        return;
    }
    const QRect area = pixelArea(m_selection);
    // Finishes first so m_finished is set and the close does not also emit cancelled.
    finish();
    emit selected(area);
}

void ScreenSelectionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    finish();
    emit cancelled();
}

void ScreenSelectionOverlay::closeEvent(QCloseEvent *event)
{
    // A close from anywhere else, such as the window manager, still reports cancellation exactly
    // once.
    if (!m_finished) {
        m_finished = true;
        emit cancelled();
    }
    QWidget::closeEvent(event);
}

QRect ScreenSelectionOverlay::pixelArea(const QRect &logicalArea) const
{
    const qreal ratio = m_frozenScreen.devicePixelRatio();
    // With ratio 2, logical (10,20) 40×20 becomes (20,40) 80×40. The intersection then clips
    // anything rounded past the picture's edge.
    const QRect scaled(qRound(logicalArea.x() * ratio), qRound(logicalArea.y() * ratio), qRound(logicalArea.width() * ratio),
                       qRound(logicalArea.height() * ratio));
    return scaled & QRect(QPoint(0, 0), m_frozenScreen.size());
}

void ScreenSelectionOverlay::finish()
{
    m_finished = true;
    releaseKeyboard();
    releaseMouse();
    close();
}
