#pragma once

#include <QList>
#include <QPointF>

class AnnotatingImageView;

// Mouse gestures on an image view, given in image pixels.
namespace ImageMouse {

// Presses at the first point, moves through the others with the button held and releases at the last.
void drag(AnnotatingImageView &view, const QList<QPointF> &points);
void click(AnnotatingImageView &view, const QPointF &point, Qt::MouseButton button = Qt::LeftButton);
// Moves the pointer there with no button held.
void hover(AnnotatingImageView &view, const QPointF &point);

}
