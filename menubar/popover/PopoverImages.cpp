#include "menubar/popover/PopoverImages.h"

#include "menubar/popover/FadedIconEngine.h"

#include <QHash>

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

// Each image is read once: lists of many rows ask for the same few images again and again. Images are made on the
// main thread only, so the caches need no lock; they are never freed, as pixmaps must not outlive the application.
QIcon art(const QString &name)
{
    static auto *drawn = new QHash<QString, QIcon>;
    auto found = drawn->find(name);
    if (found == drawn->end())
        found = drawn->insert(name, QIcon(PopoverImages::path(name)));
    return *found;
}

}

QIcon PopoverImages::icon(const QString &name)
{
    static auto *made = new QHash<QString, QIcon>;
    auto found = made->find(name);
    if (found == made->end())
        found = made->insert(name, QIcon(new FadedIconEngine([name] { return art(name); })));
    return *found;
}

QPixmap PopoverImages::pixmap(const QString &name, QSize size)
{
    return art(name).pixmap(size);
}
