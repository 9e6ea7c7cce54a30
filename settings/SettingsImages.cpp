#include "settings/SettingsImages.h"

#include "core/ConnectionFields.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace Type = ConnectionFields::Type;

namespace {

struct Badge
{
    QString label;
    QColor colour;
};

Badge badgeFor(const QString &type)
{
    static const QHash<QString, Badge> badges = {
        {Type::scp, {QStringLiteral("SSH"), QColor(0x37, 0x47, 0x4f)}},
        {Type::s3, {QStringLiteral("S3"), QColor(0xe0, 0x7b, 0x00)}},
        {Type::customS3, {QStringLiteral("API"), QColor(0x8d, 0x5a, 0x00)}},
        {Type::rackspace, {QStringLiteral("RS"), QColor(0xc4, 0x1e, 0x2a)}},
        {Type::b2, {QStringLiteral("B2"), QColor(0xd3, 0x2f, 0x2f)}},
        {Type::azure, {QStringLiteral("AZ"), QColor(0x00, 0x78, 0xd4)}},
        {Type::drive, {QStringLiteral("GD"), QColor(0x1e, 0x8e, 0x3e)}},
        {Type::fwcloud, {QStringLiteral("FW"), QColor(0x5e, 0x35, 0xb1)}},
    };
    return badges.value(type, {QStringLiteral("?"), QColor(0x9e, 0x9e, 0x9e)});
}

QPixmap canvas(int size)
{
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
