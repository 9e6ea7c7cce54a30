/*
 * Turns gestures given in image pixels into mouse events on an AnnotatingImageView's viewport.
 * Each point is mapped from scene coordinates to viewport coordinates. Presses, releases and
 * clicks go through QTest, while moves are built as QMouseEvents that carry the held buttons.
 */
#include "tests/capture/annotation/ImageMouse.h"

#include "capture/annotation/AnnotatingImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

QPoint viewportPoint(AnnotatingImageView &view, const QPointF &point)
{
    // mapFromScene returns whole viewport pixels, so fractional points such as 186.5 are rounded.
    return view.mapFromScene(point);
}

// QTest moves carry no held buttons on every Qt 6 release, so moves are sent as events of their own.
void move(AnnotatingImageView &view, const QPointF &point, Qt::MouseButtons buttons)
{
    const QPoint local = viewportPoint(view, point);
    // The event's own button is NoButton because a move changes no button, and buttons reports
    // which buttons are held.
    QMouseEvent event(QEvent::MouseMove, local, view.viewport()->mapToGlobal(local), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

}

namespace ImageMouse {

void drag(AnnotatingImageView &view, const QList<QPointF> &points)
{
    // drag needs at least one point. With only one point it presses and releases in place and
    // sends no moves.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, viewportPoint(view, points.first()));
    for (const QPointF &point : points.mid(1))
        move(view, point, Qt::LeftButton);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, viewportPoint(view, points.last()));
}

void click(AnnotatingImageView &view, const QPointF &point, Qt::MouseButton button)
{
    QTest::mouseClick(view.viewport(), button, Qt::NoModifier, viewportPoint(view, point));
}

void hover(AnnotatingImageView &view, const QPointF &point)
{
    move(view, point, Qt::NoButton);
}

}
