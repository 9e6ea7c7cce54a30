/*
 * Shows a frozen picture of the screen, dimmed, lets the user drag out a rectangle over it and
 * reports that rectangle in the picture's device pixels. The drag itself is tracked by the base
 * class, which calls dragStarted and dragEnded; paintEvent draws the selection undimmed with a
 * border. Escape or a close that has not already been handled reports cancelled; finish() sets
 * m_finished first, so closeEvent never adds a second report after selected or cancelled.
 */
#include "platform/screen/ScreenSelectionOverlay.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

const QColor dimming(0, 0, 0, 110);
const QColor selectionBorder(80, 160, 255);

}

ScreenSelectionOverlay::ScreenSelectionOverlay(const QPixmap &frozenScreen, const QRect &screenGeometry)
    : StillScreenOverlay(frozenScreen, screenGeometry)
{
    setMouseTracking(true);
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
    painter.drawPixmap(rect(), stillPicture());
    painter.fillRect(rect(), dimming);
    const QRect shown = selection();
    if (shown.isEmpty())
        return;
    // The selected part is drawn again from the picture, this time without the dimming; pixelArea
    // maps the logical rectangle to the picture's source pixels.
    painter.drawPixmap(shown, stillPicture(), pixelArea(shown));
    painter.setPen(selectionBorder);
    // A rectangle drawn with a one-pixel pen covers one pixel past its right and bottom edges, so
    // shrinking it keeps the border inside the selection.
    painter.drawRect(shown.adjusted(0, 0, -1, -1));
}

void ScreenSelectionOverlay::dragStarted()
{
    setSelection(QRect());
    update();
}

// A click without a drag selects nothing; the overlay stays until an area is dragged out or Escape is pressed.
void ScreenSelectionOverlay::dragEnded(const QRect &area)
{
    setSelection(area);
    if (area.isEmpty()) {
        update();
        return;
    }
    const QRect chosen = pixelArea(area);
    // finish() marks the overlay as done before it closes, so closeEvent does not emit cancelled
    // after this selection.
    finish();
    emit selected(chosen);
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
    if (!m_finished) {
        m_finished = true;
        emit cancelled();
    }
    QWidget::closeEvent(event);
}

QRect ScreenSelectionOverlay::pixelArea(const QRect &logicalArea) const
{
    const qreal ratio = stillPicture().devicePixelRatio();
    // With a ratio of 1.5, the logical rectangle (10,10) 101×50 becomes (15,15) 152×75, because
    // 151.5 rounds up to 152; the intersection below trims any rounding that spills past the
    // picture.
    const QRect scaled(qRound(logicalArea.x() * ratio), qRound(logicalArea.y() * ratio), qRound(logicalArea.width() * ratio),
                       qRound(logicalArea.height() * ratio));
    return scaled & QRect(QPoint(0, 0), stillPicture().size());
}

void ScreenSelectionOverlay::finish()
{
    m_finished = true;
    releaseKeyboard();
    releaseMouse();
    close();
}
