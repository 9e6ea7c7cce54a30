/*
 * Turns the CDN management listing's JSON array into RSCDNContainer values, one per entry that is
 * a JSON object, each field read from the key of the same name.
 */
#include "connectors/rackspace/RSCDNContainer.h"

#include <QJsonObject>

QList<RSCDNContainer> RSCDNContainer::arrayFromJSONDictionaries(const QJsonArray &list)
{
    QList<RSCDNContainer> containers;
    for (const QJsonValue &entry : list) {
        if (!entry.isObject())
            continue;
        const QJsonObject json = entry.toObject();
        // A key that is absent or cannot be converted leaves its field empty, false or 0 through
        // QJsonValue's default results, and the container is appended all the same.
        containers.append({json.value(QStringLiteral("name")).toString(),
                           json.value(QStringLiteral("cdn_enabled")).toBool(),
                           json.value(QStringLiteral("ttl")).toInteger(),
                           json.value(QStringLiteral("log_retention")).toBool(),
                           json.value(QStringLiteral("cdn_uri")).toString(),
                           json.value(QStringLiteral("cdn_ssl_uri")).toString(),
                           json.value(QStringLiteral("cdn_streaming_uri")).toString(),
                           json.value(QStringLiteral("cdn_ios_uri")).toString()});
    }
    return containers;
}
