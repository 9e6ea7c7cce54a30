/*
 * Repaints only the dirty rectangle, in the top-level window's Window palette colour, so it
 * follows palette changes.
 */
#include "menubar/popover/QVOpaqueGrayView.h"

#include <QPaintEvent>
#include <QPainter>

QVOpaqueGrayView::QVOpaqueGrayView(QWidget *parent) : QWidget(parent)
{
}

void QVOpaqueGrayView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), window()->palette().color(QPalette::Window));
}
