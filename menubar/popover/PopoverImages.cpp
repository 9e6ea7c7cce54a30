#include "menubar/popover/PopoverImages.h"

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

QIcon PopoverImages::icon(const QString &name)
{
    return QIcon(path(name));
}

QPixmap PopoverImages::pixmap(const QString &name, QSize size)
{
    return icon(name).pixmap(size);
}
