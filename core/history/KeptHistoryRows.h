#pragma once

#include "core/history/Upload.h"

#include <QList>
#include <QString>

#include <optional>

// New history rows that the store file has not taken yet, in a small file of the user's alone beside it, so that
// they outlive the program: a binary property list, an array of dictionaries with the columns of each row.
class KeptHistoryRows
{
public:
    explicit KeptHistoryRows(QString path);

    const QString &path() const;
    // The rows in the file, none when there is no file; nullopt, with the reason, when it cannot be read.
    std::optional<QList<Upload>> read(QString *error) const;
    // Replaces the file by these rows, whole or not at all, or removes it when there are none; false, with the
    // reason, when the disk refused.
    bool write(const QList<Upload> &rows, QString *error) const;
    // Moves a file that cannot be read out of the way, for the user to look at; the new path, empty when it stays.
    QString setAside() const;

private:
    QString m_path;
};
