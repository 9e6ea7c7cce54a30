/*
 * Turns the account's container listing, a JSON array, into RSContainer values, skipping entries
 * that are not objects.
 */
#include "connectors/rackspace/RSContainer.h"

#include <QJsonObject>

QList<RSContainer> RSContainer::arrayFromJSONDictionaries(const QJsonArray &list)
{
    QList<RSContainer> containers;
    for (const QJsonValue &entry : list) {
        if (!entry.isObject())
            continue;
        const QJsonObject json = entry.toObject();
        // A missing or non-numeric count or bytes reads as 0 through toInteger's default.
        containers.append({json.value(QStringLiteral("name")).toString(),
                           static_cast<quint64>(json.value(QStringLiteral("count")).toInteger()),
                           static_cast<quint64>(json.value(QStringLiteral("bytes")).toInteger())});
    }
    return containers;
}
