/*
 * Paints the zone's dark rounded body and, once a position is set, the status icon. It passes drag
 * entry and drops to the drop routine and emits dragEnded when a drag drops or leaves.
 */
#include "menubar/dropzone/QVZoneDropView.h"

#include "menubar/status/DropRoutine.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int cornerRadius = 10;
constexpr int iconSize = 16;
constexpr int leftEdgePositions = 3;

QPainterPath roundedShape(const QRect &rect)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), cornerRadius, cornerRadius);
    return path;
}

}

QVZoneDropView::QVZoneDropView(DropRoutine &drops, QWidget *parent) : QWidget(parent), m_drops(drops)
{
    setAcceptDrops(true);
}

void QVZoneDropView::setZonePosition(int position)
{
    m_zonePosition = position;
    update();
}

QRect QVZoneDropView::iconRect(int zonePosition) const
{
    // Positions 0 to 2 put the 16-pixel icon's left at centre - 6, which is 2 pixels right of the
    // true centre; the others use centre - 12, 4 pixels left of it. On a 48-pixel-wide zone, x is
    // 18 or 12.
    const int x = width() / 2 - (zonePosition < leftEdgePositions ? 6 : 12);
    return {x, height() / 2 - 8, iconSize, iconSize};
}

void QVZoneDropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedShape(rect()), QColor(30, 30, 30, 235));
    if (m_zonePosition)
        QIcon(QStringLiteral(":/status/menu-alt.svg")).paint(&painter, iconRect(*m_zonePosition));
}

void QVZoneDropView::resizeEvent(QResizeEvent *)
{
    // Without a compositor the window has no transparency: the mask gives it its rounded corners.
    if (isWindow())
        setMask(QRegion(roundedShape(rect()).toFillPolygon().toPolygon()));
}

void QVZoneDropView::dragEnterEvent(QDragEnterEvent *event)
{
    m_drops.dragEnter(event);
}

void QVZoneDropView::dragLeaveEvent(QDragLeaveEvent *)
{
    emit dragEnded();
}

void QVZoneDropView::dropEvent(QDropEvent *event)
{
    // The routine handles the drop before dragEnded, so the zone hides only afterwards.
    m_drops.drop(event);
    emit dragEnded();
}
