#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The fields a history entry from another machine may carry, each of one kind: texts, and flags kept as booleans
// (true or false, or the numbers 1 and 0). Anything else a sync server puts into an entry is not kept.
class SyncEntryFields
{
public:
    // Texts a connection type keeps in its uploads' records, for deleting them later: its registration adds them
    // (upload/contract/ConnectorRegistry.h), so that another machine can delete the upload too.
    static void carry(const QStringList &fields);
    // The entry's known fields as history values; nothing, with the field named in *refused, when one is of
    // another kind.
    static std::optional<QVariantMap> read(const QJsonObject &entry, QString *refused);
};
