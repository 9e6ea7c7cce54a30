/*
 * A scene item for one rectangle, placed at the frame's top-left so that it paints in local
 * coordinates from the origin. Once contents are set it draws that image stretched over the frame;
 * until then it draws a filled, stroked rectangle, plus corner circles when the look asks for
 * handles. The number and rectangle from setOverlay stay -1 and empty until the owning view sets
 * them.
 */
#include "capture/annotation/MEOverlayLayer.h"

#include <QPainter>

MEOverlayLayer::MEOverlayLayer(const QRectF &frame, const Look &look, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_look(look)
{
    setFrame(frame);
}

QRectF MEOverlayLayer::boundingRect() const
{
    // The bounds reach a stroke plus a handle width past the frame on each side, so the outer half
    // of the border and the circles drawn past the corners are repainted too.
    const qreal margin = m_look.handleWidth + m_look.lineWidth;
    return QRectF(QPointF(0, 0), m_frame.size()).adjusted(-margin, -margin, margin, margin);
}

void MEOverlayLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF local(QPointF(0, 0), m_frame.size());
    if (!m_contents.isNull()) {
        painter->drawImage(local, m_contents);
        return;
    }
    painter->setPen(QPen(m_look.stroke, m_look.lineWidth));
    painter->setBrush(m_look.fill);
    painter->drawRect(local);
    if (!m_look.handles)
        return;
    const qreal o = m_look.handleOffset;
    const QSizeF handle(m_look.handleWidth, m_look.handleWidth);
    for (const QPointF &corner : {local.topLeft(), local.topRight(), local.bottomLeft(), local.bottomRight()})
        painter->drawEllipse(QRectF(corner - QPointF(o, o), handle));
}

QRectF MEOverlayLayer::frame() const
{
    return m_frame;
}

void MEOverlayLayer::setFrame(const QRectF &frame)
{
    // boundingRect depends on the frame's size, so the scene must be told before the frame
    // changes.
    prepareGeometryChange();
    m_frame = frame;
    setPos(frame.topLeft());
}

void MEOverlayLayer::setContents(const QImage &blurred)
{
    m_contents = blurred;
    update();
}

void MEOverlayLayer::setOverlay(int number, const QRectF &object)
{
    m_number = number;
    m_object = object;
}
