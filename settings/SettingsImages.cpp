/*
 * Draws the settings images into transparent pixmaps at the screen's pixel ratio. They are a
 * rounded badge with the connector registry's label and colour for a type, and a green or red
 * round mark for a test's outcome. canvas() sets the ratio, so painters work in logical units of
 * size. roundMark() fills the disc and strokes a path given in those units.
 */
#include "settings/SettingsImages.h"

#include "upload/contract/ConnectorRegistry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Badge
{
    QString label;
    QColor colour;
};

Badge badgeFor(const QString &type)
{
    const ConnectorDescriptor connector = ConnectorRegistry::shared().descriptor(type);
    // Any type without a badge label gets a grey question mark.
    if (connector.badgeLabel.isEmpty())
        return {QStringLiteral("?"), QColor(0x9e, 0x9e, 0x9e)};
    return {connector.badgeLabel, connector.badgeColour};
}

QPixmap canvas(int size)
{
    // Without a GUI application the ratio is 1. At ratio 2, a size-32 canvas holds 64×64 device
    // pixels but paints as 32×32.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap roundMark(int size, const QColor &colour, const QPainterPath &mark)
{
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Inset by one unit so the antialiased edge is not clipped. The stroke is a ninth of the size:
    // 4 units at 36.
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    painter.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mark);
    return pixmap;
}

}

QPixmap SettingsImages::connectionImage(const QString &type, int size)
{
    const Badge badge = badgeFor(type);
    QPixmap pixmap = canvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.colour);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 5.0, size / 5.0);
    QFont font = painter.font();
    font.setBold(true);
    // Labels over two characters get a smaller font: at size 40, 12 pixels for three letters and
    // 15 for two, never below 6.
    font.setPixelSize(qMax(6, size * (badge.label.size() > 2 ? 30 : 38) / 100));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, badge.label);
    return pixmap;
}

QPixmap SettingsImages::success(int size)
{
    QPainterPath tick;
    tick.moveTo(size * 0.28, size * 0.52);
    tick.lineTo(size * 0.44, size * 0.68);
    tick.lineTo(size * 0.72, size * 0.34);
    return roundMark(size, QColor(0x2e, 0x9d, 0x4f), tick);
}

QPixmap SettingsImages::failure(int size)
{
    QPainterPath cross;
    cross.moveTo(size * 0.34, size * 0.34);
    cross.lineTo(size * 0.66, size * 0.66);
    cross.moveTo(size * 0.66, size * 0.34);
    cross.lineTo(size * 0.34, size * 0.66);
    return roundMark(size, QColor(0xd3, 0x2f, 0x2f), cross);
}
