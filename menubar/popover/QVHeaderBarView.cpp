/*
 * Loads the header SVG once into a renderer at construction and scales it to fill the widget's
 * rectangle on every paint.
 */
#include "menubar/popover/QVHeaderBarView.h"

#include "menubar/popover/PopoverImages.h"

#include <QPainter>

QVHeaderBarView::QVHeaderBarView(QWidget *parent)
    : QWidget(parent), m_image(PopoverImages::path(QStringLiteral("Ferrywing-Head-Bar")))
{
}

void QVHeaderBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_image.render(&painter, rect());
}
