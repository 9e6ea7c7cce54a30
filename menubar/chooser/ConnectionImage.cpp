/*
 * Looks up a connection's images in the connector registry by the record's connection type and
 * draws them: the product's logo for the two logo names, otherwise the type's badge from the
 * settings images.
 */
#include "menubar/chooser/ConnectionImage.h"

#include "menubar/popover/PopoverImages.h"
#include "settings/SettingsImages.h"
#include "upload/contract/ConnectorRegistry.h"

namespace {

ConnectorDescriptor connectorOf(const QVariantMap &record)
{
    return ConnectorRegistry::shared().descriptor(ConnectorRegistry::connectionType(record));
}

}

QString ConnectionImage::smallImageForConnection(const QVariantMap &record)
{
    return connectorOf(record).smallImage;
}

QString ConnectionImage::bigImageForConnection(const QVariantMap &record)
{
    return connectorOf(record).bigImage;
}

// Only an empty name gives no image; past the two logo names, the name plays no part and the badge
// comes from the record's type.
QPixmap ConnectionImage::pixmap(const QString &name, const QVariantMap &record, int size)
{
    if (name.isEmpty())
        return {};
    // The product's own logo is the status icon; every other service shows its badge.
    if (name == QLatin1String("menu") || name == QLatin1String("Ferrywing-Logo"))
        return PopoverImages::pixmap(QStringLiteral("menu"), QSize(size, size));
    return SettingsImages::connectionImage(ConnectorRegistry::connectionType(record), size);
}
