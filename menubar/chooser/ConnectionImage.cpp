#include "menubar/chooser/ConnectionImage.h"

#include "core/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "menubar/popover/PopoverImages.h"
#include "settings/SettingsImages.h"

#include <QHash>

namespace Type = ConnectionFields::Type;

namespace {

struct Images
{
    QString small;
    QString big;
};

Images imagesFor(const QVariantMap &record)
{
    static const QHash<QString, Images> images = {
        {Type::scp, {QStringLiteral("small-scp"), QStringLiteral("small-scp")}},
        {QString(), {QStringLiteral("small-scp"), QStringLiteral("small-scp")}},
        {Type::s3, {QStringLiteral("small-s3"), QStringLiteral("small-s3")}},
        {Type::rackspace, {QStringLiteral("small-cloudfiles"), QStringLiteral("small-cloudfiles")}},
        {Type::customS3, {QStringLiteral("upload"), QStringLiteral("upload")}},
        {Type::drive, {QStringLiteral("drive"), QStringLiteral("drive")}},
        {Type::b2, {QStringLiteral("backblaze-flame"), QStringLiteral("backblaze-flame")}},
        {Type::fwcloud, {QStringLiteral("menu"), QStringLiteral("Ferrywing-Logo")}},
        {Type::azure, {QStringLiteral("azure-blob"), QStringLiteral("azure-blob")}},
    };
    return images.value(record.value(CoreStrings::uploadMethod).toString());
}

}

QString ConnectionImage::smallImageForConnection(const QVariantMap &record)
{
    return imagesFor(record).small;
}

QString ConnectionImage::bigImageForConnection(const QVariantMap &record)
{
    return imagesFor(record).big;
}

QPixmap ConnectionImage::pixmap(const QString &name, const QVariantMap &record, int size)
{
    if (name.isEmpty())
        return {};
    // The product's own logo is the status icon; every other service shows its badge.
    if (name == QLatin1String("menu") || name == QLatin1String("Ferrywing-Logo"))
        return PopoverImages::pixmap(QStringLiteral("menu"), QSize(size, size));
    const QString method = record.value(CoreStrings::uploadMethod).toString();
    return SettingsImages::connectionImage(method.isEmpty() ? Type::scp : method, size);
}
