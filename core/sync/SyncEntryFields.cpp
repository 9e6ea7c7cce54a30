#include "core/sync/SyncEntryFields.h"

#include "core/CoreStrings.h"
#include "core/sync/SyncStrings.h"

#include <QSet>

namespace {

const QSet<QString> &textFields()
{
    static const QSet<QString> fields{
        SyncStrings::url, SyncStrings::directUrl, CoreStrings::originalFilename, CoreStrings::uploadType,
        CoreStrings::uploadedTo, CoreStrings::connection, CoreStrings::identifier, SyncStrings::fileHash,
        SyncStrings::localUrl, CoreStrings::landingPageFolder, CoreStrings::fwcEmail, CoreStrings::driveIdentifier,
        CoreStrings::b2FileId, CoreStrings::b2FileName, CoreStrings::b2LandingPageId, CoreStrings::b2LandingPageName,
        CoreStrings::date};
    return fields;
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
    if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
        return value.toDouble() == 1;
    return std::nullopt;
}

}

std::optional<QVariantMap> SyncEntryFields::read(const QJsonObject &entry, QString *refused)
{
    QVariantMap fields;
    for (auto field = entry.constBegin(); field != entry.constEnd(); ++field) {
        if (textFields().contains(field.key())) {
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
