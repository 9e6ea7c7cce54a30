/*
 * Keeps the rows in a flat list, with their folded names packed end to end in one byte array.
 * add() collects the rows date by date; each run of equal dates is sorted by descending row id
 * when the next run starts. finish() sorts the last run and marks the listable rows, after which
 * rowIds filters everything in memory.
 */
#include "core/history/HistoryListing.h"

#include <algorithm>

QString HistoryListing::fold(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    // Decomposing first turns accents into separate combining marks, which this loop drops: "é"
    // becomes "e" plus a mark, leaving "e".
    for (const QChar character : decomposed) {
        if (character.category() != QChar::Mark_NonSpacing)
            folded.append(character);
    }
    return folded.toCaseFolded();
}

void HistoryListing::add(std::optional<double> date, qint64 rowId, QByteArrayView foldedName)
{
    // A run ends when the date changes; nullopt equals only nullopt, so undated rows form a run of
    // their own.
    if (m_rows.isEmpty() || date != m_runDate) {
        orderLastRun();
        m_runStart = m_rows.size();
        m_runDate = date;
    }
    // A null view is recorded as length -1, so searches skip the row.
    m_rows.append({rowId, m_names.size(), foldedName.isNull() ? -1 : foldedName.size()});
    m_names.append(foldedName);
}

void HistoryListing::orderLastRun()
{
    std::sort(m_rows.begin() + m_runStart, m_rows.end(),
              [](const Row &left, const Row &right) { return left.rowId > right.rowId; });
}

void HistoryListing::finish(QList<qint64> listableRowIds)
{
    orderLastRun();
    // Sorted so that each row's check below is a binary search.
    std::sort(listableRowIds.begin(), listableRowIds.end());
    for (Row &row : m_rows)
        row.listable = std::binary_search(listableRowIds.cbegin(), listableRowIds.cend(), row.rowId);
}

QList<qint64> HistoryListing::rowIds(const QString &needle) const
{
    QList<qint64> ids;
    if (needle.isNull()) {
        for (const Row &row : m_rows) {
            if (row.listable)
                ids.append(row.rowId);
        }
        return ids;
    }
    // UTF-8 is self-synchronizing: a name holds the needle's bytes exactly where it holds its characters.
    const QByteArray folded = fold(needle).toUtf8();
    for (const Row &row : m_rows) {
        if (row.nameLength >= 0 && QByteArrayView(m_names).sliced(row.nameStart, row.nameLength).contains(folded))
            ids.append(row.rowId);
    }
    return ids;
}
