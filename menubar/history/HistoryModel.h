#pragma once

#include "core/history/HistoryListing.h"
#include "core/history/Upload.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>

class ConnectionStore;
class HistoryStore;

// Every upload of the history store, newest first, or those whose file name contains the search text. The model holds
// the rows' ids and folded names, and searches those; the rows' columns are read a page at a time, and records
// decoded and thumbnails read, only for the rows a view asks about, so a long history costs little more than its ids
// and names. A row whose record cannot be decoded shows its name and time and offers no actions.
class HistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        RecordRole = Qt::UserRole + 1,  // the decoded UploadRecord; invalid when the payload cannot be decoded
        DateLineRole,                    // the upload time, and the connection's name when one is known
        HasServerPathRole,               // the record names a file on the server ("uploadedTo")
    };
    static constexpr int thumbnailSide = 40;

    HistoryModel(HistoryStore &store, const ConnectionStore &connections, QObject *parent = nullptr);

    // Reads the rows again, for a history that changed; the search stays.
    void reload();
    // A null needle lists every upload; any other text searches the file names.
    void search(const QString &needle);
    // Tests fix "now" for the date texts.
    void setNow(std::function<QDateTime()> now);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The row's columns, without its payload; record() reads that.
    Upload upload(int row) const;
    std::optional<QVariantMap> record(int row) const;

private:
    const Upload &uploadAt(int row) const;
    QString connectionName(const QVariantMap &record) const;

    HistoryStore &m_store;
    const ConnectionStore &m_connections;
    HistoryListing m_listing;
    QString m_needle;
    QList<qint64> m_rowIds;  // of the rows found by the needle
    mutable QCache<int, QList<Upload>> m_pages;
    mutable QCache<qint64, QVariantMap> m_records;
    // Names are looked up once per connection while the model lives.
    mutable QHash<QString, QString> m_connectionCache;
    std::function<QDateTime()> m_now;
};
