/*
 * Serves the history list to a view: search() takes the matching row ids from the listing the last
 * reload() read, and data() fills each row only when asked. Row columns come from the store a page
 * at a time through uploadAt() and sit in a cache of pages; decoded records sit in a second cache
 * keyed by row id. Both caches are emptied inside every model reset, so no row can be served from
 * a page read for an older id list.
 */
#include "menubar/history/HistoryModel.h"

#include "core/CoreStrings.h"
#include "core/connections/ConnectionStore.h"
#include "core/history/HistoryStore.h"
#include "menubar/history/RelativeDate.h"
#include "menubar/history/UploadIcon.h"
#include "platform/base/Clock.h"
#include "upload/UploadStrings.h"

namespace {

// Enough for a tall window's visible rows several times over.
constexpr int decodedRecordsKept = 400;
// Rows per page read from the store; row 250, for example, falls in page 2 at slot 50.
constexpr int pageRows = 100;
// Each page is inserted with cost 1, so at most twenty pages, up to 2000 rows' columns, are held
// at once.
constexpr int pagesKept = 20;

}

HistoryModel::HistoryModel(HistoryStore &store, const ConnectionStore &connections, QObject *parent)
    : QAbstractListModel(parent),
      m_store(store),
      m_connections(connections),
      m_pages(pagesKept),
      m_records(decodedRecordsKept),
      m_now(&Clock::now)
{
}

void HistoryModel::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

void HistoryModel::reload()
{
    // The listing is read first so that the search below runs over the new rows with the current
    // needle.
    m_listing = m_store.listing();
    search(m_needle);
}

void HistoryModel::search(const QString &needle)
{
    // The reset brackets the whole change, so a view never asks for a row of the new list while
    // the old ids are still in place.
    beginResetModel();
    m_needle = needle;
    m_rowIds = m_listing.rowIds(needle);
    // Pages are keyed by page number over the old id list, so they would return the wrong uploads
    // once the ids change.
    m_pages.clear();
    m_records.clear();
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rowIds.size());
}

// The row's page is read when it is first needed; a row out of range is an empty Upload.
const Upload &HistoryModel::uploadAt(int row) const
{
    static const Upload none;
    // Guards upload() and record(), which take any int.
    if (row < 0 || row >= m_rowIds.size())
        return none;
    const int page = row / pageRows;
    QList<Upload> *uploads = m_pages.object(page);
    if (!uploads) {
        // mid() takes up to 100 ids from the page's first row, so the last page may be shorter;
        // at() below relies on the store returning one upload per id, in order.
        uploads = new QList<Upload>(m_store.uploadsUnread(m_rowIds.mid(qsizetype(page) * pageRows, pageRows)));
        // The cache owns the list from here and drops the least recently used page once more than
        // twenty are held.
        m_pages.insert(page, uploads, 1);
    }
    return uploads->at(row % pageRows);
}

Upload HistoryModel::upload(int row) const
{
    return uploadAt(row);
}

std::optional<QVariantMap> HistoryModel::record(int row) const
{
    const Upload &upload = uploadAt(row);
    // Row id 0 marks the empty Upload given for a row out of range, so there is nothing to decode.
    if (upload.rowId == 0)
        return std::nullopt;
    if (const QVariantMap *cached = m_records.object(upload.rowId))
        return *cached;
    // The full upload is fetched only on a cache miss; a failed read or decode gives nullopt and
    // is not cached, so it is tried again on the next call.
    const std::optional<Upload> stored = m_store.uploadById(upload.identifier);
    std::optional<QVariantMap> decoded = stored ? stored->record() : std::nullopt;
    if (decoded)
        m_records.insert(upload.rowId, new QVariantMap(*decoded));
    return decoded;
}

QString HistoryModel::connectionName(const QVariantMap &record) const
{
    const QString key = record.value(UploadStrings::connection).toString();
    if (key.isEmpty())
        return {};
    const auto cached = m_connectionCache.constFind(key);
    if (cached != m_connectionCache.constEnd())
        return *cached;
    const QString name = m_connections.getConnectionWithKey(key).value(CoreStrings::name).toString();
    // Only a found name is cached, so an unknown key is looked up again each time.
    if (!name.isEmpty())
        m_connectionCache.insert(key, name);
    return name;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowIds.size())
        return {};
    const Upload upload = uploadAt(index.row());
    // The display text needs no decoding, so it comes from the row's columns alone.
    if (role == Qt::DisplayRole)
        return upload.originalFilename;
    const std::optional<QVariantMap> decoded = record(index.row());
    // A payload that cannot be read still shows its row by the columns kept beside it.
    const QVariantMap values = decoded.value_or(
        QVariantMap{{UploadStrings::originalFilename, upload.originalFilename}, {UploadStrings::date, upload.date}});
    switch (role) {
    case RecordRole:
        // Unlike the other roles this one has no fallback, so an invalid value tells callers the
        // payload could not be read.
        return decoded ? QVariant(*decoded) : QVariant();
    case Qt::DecorationRole:
        return UploadIcon::pixmap(values, QSize(thumbnailSide, thumbnailSide));
    case DateLineRole:
        // For example, a date 90 seconds before now with a connection named Work gives "A minute
        // ago - Work".
        return RelativeDate::withConnection(RelativeDate::text(values.value(UploadStrings::date).toDateTime(), m_now()),
                                            connectionName(values));
    case HasServerPathRole:
        return !values.value(UploadStrings::uploadedTo).toString().isEmpty();
    default:
        return {};
    }
}
