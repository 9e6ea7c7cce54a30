#include "menubar/popover/PopoverImages.h"

#include <QPainter>

#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void loadPopoverResources()
{
    // The library is static: without this call the linker may leave the resources out.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(PopoverResources); });
}

QString PopoverImages::path(const QString &name)
{
    loadPopoverResources();
    return QStringLiteral(":/popover/%1.svg").arg(name);
}

namespace {

constexpr double disabledOpacity = 0.35;

QPixmap faded(const QPixmap &pixmap)
{
    QPixmap result(pixmap.size());
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(disabledOpacity);
    painter.drawPixmap(0, 0, pixmap);
    return result;
}

}

// The art is white for the dark header bar, where Qt's grey for a disabled icon looks just like the enabled one.
QIcon PopoverImages::icon(const QString &name)
{
    const QIcon art(path(name));
    QIcon icon;
    for (const int side : {16, 20, 32, 40}) {
        const QPixmap pixmap = art.pixmap(side);
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(faded(pixmap), QIcon::Disabled);
    }
    return icon;
}

QPixmap PopoverImages::pixmap(const QString &name, QSize size)
{
    return QIcon(path(name)).pixmap(size);
}
