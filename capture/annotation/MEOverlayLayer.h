#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QImage>

#include <optional>

// The layer of one overlay, or of the rectangle being drawn: a finished overlay shows the blurred pixels beneath
// it, one being drawn a translucent fill with a border and round handles at its corners.
class MEOverlayLayer : public QGraphicsItem
{
public:
    enum { Type = UserType + 103 };

    struct Look
    {
        QColor fill;
        QColor stroke;
        qreal lineWidth = 3;
        qreal handleWidth = 6;
        qreal handleOffset = 2.5;
        bool handles = false;
    };

    MEOverlayLayer(const QRectF &frame, const Look &look, QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // In image pixels.
    QRectF frame() const;
    void setFrame(const QRectF &frame);
    // What a finished overlay shows.
    void setContents(const QImage &blurred);

    int overlayNumber() const { return m_number; }
    const std::optional<QRectF> &overlayObject() const { return m_object; }
    void setOverlay(int number, const QRectF &object);

private:
    QRectF m_frame;
    Look m_look;
    QImage m_contents;
    int m_number = -1;
    std::optional<QRectF> m_object;
};
