/*
 * Turns history rows into a binary property list, an array of one dictionary per row, and back
 * again. write() removes the file rather than writing an empty array, and read() takes a missing
 * file as no rows, so the presence of the file means that rows are kept. read() is all or nothing:
 * one entry it cannot turn into a row fails the whole file. setAside() renames such a file with a
 * UTC time suffix.
 */
#include "core/history/KeptHistoryRows.h"

#include "core/CoreStrings.h"
#include "platform/files/PrivateFiles.h"
#include "platform/plist/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>

namespace {

// Only the payload must be present in an entry; the other keys come from CoreStrings.
const QString payloadKey = QStringLiteral("payload");

QVariantMap dictionaryOf(const Upload &row)
{
    QVariantMap dictionary{{payloadKey, row.payload}};
    // A property list has no null: absent columns stay out.
    if (row.date.isValid())
        dictionary.insert(CoreStrings::date, row.date);
    if (!row.identifier.isNull())
        dictionary.insert(CoreStrings::identifier, row.identifier);
    if (!row.originalFilename.isNull())
        dictionary.insert(CoreStrings::originalFilename, row.originalFilename);
    return dictionary;
}

std::optional<Upload> rowOf(const QVariant &entry)
{
    // Entries that are not dictionaries, or whose payload is not bytes, make rowOf fail and with
    // it the whole read.
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap dictionary = entry.toMap();
    const QVariant payload = dictionary.value(payloadKey);
    if (payload.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    Upload row;
    row.payload = payload.toByteArray();
    // A key that dictionaryOf left out reads as an invalid QVariant, so the row gets an invalid
    // date or a null string again, as it had before it was written.
    row.date = dictionary.value(CoreStrings::date).toDateTime();
    row.identifier = dictionary.value(CoreStrings::identifier).toString();
    row.originalFilename = dictionary.value(CoreStrings::originalFilename).toString();
    return row;
}

}

KeptHistoryRows::KeptHistoryRows(QString path) : m_path(std::move(path))
{
}

const QString &KeptHistoryRows::path() const
{
    return m_path;
}

// error is written on every failure path, so callers must pass a valid pointer.
std::optional<QList<Upload>> KeptHistoryRows::read(QString *error) const
{
    QFile file(m_path);
    if (!file.exists())
        return QList<Upload>();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    const std::optional<QVariant> root = PropertyList::read(file.readAll(), error);
    if (!root)
        return std::nullopt;
    if (root->typeId() != QMetaType::QVariantList) {
        *error = QStringLiteral("the file holds no list of rows");
        return std::nullopt;
    }
    QList<Upload> rows;
    for (const QVariant &entry : root->toList()) {
        const std::optional<Upload> row = rowOf(entry);
        if (!row) {
            *error = QStringLiteral("row %1 of the file is no history row").arg(rows.size() + 1);
            return std::nullopt;
        }
        rows.append(*row);
    }
    return rows;
}

bool KeptHistoryRows::write(const QList<Upload> &rows, QString *error) const
{
    // An empty list removes the file, and a file that is already missing counts as success.
    if (rows.isEmpty()) {
        QFile file(m_path);
        if (!file.exists() || file.remove())
            return true;
        *error = file.errorString();
        return false;
    }
    QVariantList entries;
    for (const Upload &row : rows)
        entries.append(dictionaryOf(row));
    const QByteArray bytes = PropertyList::toBinary(entries, error);
    // Empty output from toBinary counts as failure, and the short-circuit then leaves the file on
    // disk as it was.
    return !bytes.isEmpty() && PrivateFiles::write(m_path, bytes, error);
}

QString KeptHistoryRows::setAside() const
{
    const QString aside =
        QStringLiteral("%1.unreadable-%2").arg(m_path, QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss"));
    // QFile::rename does not overwrite, so if a file set aside in the same second already has this
    // name, the file stays where it is and the result is empty.
    return QFile::rename(m_path, aside) ? aside : QString();
}
