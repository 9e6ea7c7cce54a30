/*
 * Checks the fields of an entry pulled from another machine against fixed sets of texts and flags,
 * plus the texts that connection types register at run time through carry. read walks the entry
 * once, keeps each known field converted to its history value, drops unknown fields, and refuses
 * the whole entry at the first known field of the wrong JSON kind.
 */
#include "core/sync/SyncEntryFields.h"

#include "core/CoreStrings.h"
#include "core/sync/SyncStrings.h"

#include <QSet>

#include <mutex>

namespace {

const QSet<QString> &textFields()
{
    static const QSet<QString> fields{
        SyncStrings::url, SyncStrings::directUrl, CoreStrings::originalFilename, CoreStrings::uploadType,
        CoreStrings::uploadedTo, CoreStrings::connection, CoreStrings::identifier, SyncStrings::fileHash,
        SyncStrings::localUrl, CoreStrings::landingPageFolder, CoreStrings::date};
    return fields;
}

struct CarriedFields
{
    // Guards the registered names, which carry adds to and isText reads, possibly from different
    // threads.
    std::mutex mutex;
    QSet<QString> fields;
};

CarriedFields &carriedFields()
{
    static CarriedFields carried;
    return carried;
}

bool isText(const QString &field)
{
    // The fixed set is tried first, without taking the lock.
    if (textFields().contains(field))
        return true;
    CarriedFields &carried = carriedFields();
    std::lock_guard lock(carried.mutex);
    return carried.fields.contains(field);
}

const QSet<QString> &flagFields()
{
    static const QSet<QString> fields{SyncStrings::isDirectory, SyncStrings::isImage, SyncStrings::isScreenshot,
                                      SyncStrings::shortener, CoreStrings::hasBeenSynced,
                                      CoreStrings::hasAlreadyBeenDeleted};
    return fields;
}

std::optional<bool> flag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    // Numbers count only when they are exactly 0 or 1: 1.0 gives true and 0 gives false, while 2
    // or 0.5 refuse the entry.
    if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
        return value.toDouble() == 1;
    return std::nullopt;
}

}

void SyncEntryFields::carry(const QStringList &fields)
{
    CarriedFields &carried = carriedFields();
    std::lock_guard lock(carried.mutex);
    for (const QString &field : fields)
        carried.fields.insert(field);
}

std::optional<QVariantMap> SyncEntryFields::read(const QJsonObject &entry, QString *refused)
{
    QVariantMap fields;
    for (auto field = entry.constBegin(); field != entry.constEnd(); ++field) {
        // Texts are checked before flags, so a registered name that is also a flag must arrive as
        // a string.
        if (isText(field.key())) {
            if (!field.value().isString()) {
                *refused = field.key();
                return std::nullopt;
            }
            fields.insert(field.key(), field.value().toString());
        } else if (flagFields().contains(field.key())) {
            const std::optional<bool> value = flag(field.value());
            if (!value) {
                *refused = field.key();
                return std::nullopt;
            }
            fields.insert(field.key(), *value);
        }
    }
    return fields;
}
