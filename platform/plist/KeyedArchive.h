#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Keyed archives in the standard form ("NSKeyedArchiver", binary property list with "$objects" and "$top").
// Values map to archived classes: QString NSString, bool/integers/double NSNumber, QByteArray NSData,
// QDateTime NSDate, QUrl NSURL, QVariantList/QStringList NSArray, QVariantMap NSDictionary,
// QVariant::fromValue(nullptr) NSNull; an invalid QVariant is nil.
class KeyedArchive
{
public:
    // The archive of one root object (top-level key "root"); empty, with the reason in *error, when a value
    // cannot be archived.
    static QByteArray archive(const QVariant &root, QString *error = nullptr);
    // The archive of several objects, each under its own top-level key.
    static QByteArray archiveTopLevel(const QVariantMap &objects, QString *error = nullptr);

    // The root object; nullopt, with the reason in *error, when the data is no sound archive.
    static std::optional<QVariant> unarchive(const QByteArray &data, QString *error = nullptr);
    // Every top-level object by its key.
    static std::optional<QVariantMap> unarchiveTopLevel(const QByteArray &data, QString *error = nullptr);
};
