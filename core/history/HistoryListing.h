#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The history's rows as a list shows them, newest first, each with its file name as the search compares it. Read
// from the store once, it answers a search as the user types in memory, where the store would scan every name again
// for each key.
class HistoryListing
{
public:
    // Case and accents ignored: canonical decomposition without its combining marks, then case folding.
    static QString fold(const QString &text);

    // Rows come in order of date, newest first; of the rows of one date (or of none), the listing puts the newest row
    // first. A null name is never found by a search.
    void add(std::optional<double> date, qint64 rowId, QByteArrayView foldedName);
    // Ends the listing once every row is added: the rows listed without a search are those of listableRowIds; the
    // others (no identifier or no payload) are found by a search only.
    void finish(QList<qint64> listableRowIds);

    // A null needle gives every listable row; any other text the rows whose name contains it once folded alike.
    QList<qint64> rowIds(const QString &needle) const;

private:
    struct Row
    {
        qint64 rowId;
        qsizetype nameStart;
        qsizetype nameLength;  // -1: no name
        bool listable = false;
    };

    void orderLastRun();

    QList<Row> m_rows;
    QByteArray m_names;  // every name's UTF-8, one after the other
    std::optional<double> m_runDate;  // of the rows from m_runStart on
    qsizetype m_runStart = 0;
};
