#include "menubar/popover/QVWhiteRoundCornerView.h"

#include <QPainter>
#include <QPainterPath>

QVWhiteRoundCornerView::QVWhiteRoundCornerView(QWidget *parent) : QVWhiteRoundCornerView(10.0, parent)
{
}

QVWhiteRoundCornerView::QVWhiteRoundCornerView(double radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
}

// Always the whole widget, clipped to what is repainted: rounding only the repainted part would put
// rounded notches inside the panel.
void QVWhiteRoundCornerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, Qt::white);
}
