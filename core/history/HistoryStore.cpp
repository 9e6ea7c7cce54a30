#include "core/history/HistoryStore.h"

#include "core/CoreStrings.h"
#include "core/LogText.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/files/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

constexpr int busyTimeoutMs = 5000;
constexpr int popupLimit = 10;
constexpr int noLimit = -1;

// Beside the store, for the rows it has not taken yet.
QString keptRowsPath(const QString &storePath)
{
    const QFileInfo store(storePath);
    return store.dir().filePath(store.completeBaseName() + QStringLiteral("-unsaved.plist"));
}

// foldedFilename is originalFilename as the search compares it, kept beside it so that a search reads an index and
// folds nothing but the term. Stores of earlier versions gain the column when opened. The statistics' -1 is "not
// fetched yet"; the stores of earlier versions default to 0, so every insert names its statistics.
const char *const schema = "CREATE TABLE IF NOT EXISTS Upload ("
                           " cache_bytes INTEGER NOT NULL DEFAULT -1,"
                           " cache_requests INTEGER NOT NULL DEFAULT -1,"
                           " date REAL,"
                           " identifier TEXT,"
                           " originalFilename TEXT,"
                           " payload BLOB,"
                           " restrictedUrl TEXT,"
                           " trackingUrl TEXT,"
                           " foldedFilename TEXT);";
const char *const addFoldedColumn = "ALTER TABLE Upload ADD COLUMN foldedFilename TEXT";
#define LISTABLE "length(identifier) > 0 AND length(payload) > 0"
// The listed rows and the searched names are each read from an index alone, newest first; the rows still to fold
// are found without reading the others.
const char *const indexes =
    "CREATE INDEX IF NOT EXISTS Upload_identifier ON Upload(identifier);"
    "CREATE INDEX IF NOT EXISTS Upload_date ON Upload(date);"
    "CREATE INDEX IF NOT EXISTS Upload_listed ON Upload(date) WHERE " LISTABLE ";"
    "CREATE INDEX IF NOT EXISTS Upload_search ON Upload(date, foldedFilename);"
    "CREATE INDEX IF NOT EXISTS Upload_unfolded ON Upload(originalFilename) WHERE foldedFilename IS NULL;";
const char *const selectUnfolded = "SELECT 1 FROM Upload WHERE foldedFilename IS NULL AND originalFilename IS NOT NULL"
                                   " LIMIT 1";
const char *const foldUnfolded = "UPDATE Upload SET foldedFilename = fw_fold(originalFilename)"
                                 " WHERE foldedFilename IS NULL AND originalFilename IS NOT NULL";

#define UPLOAD_COLUMNS                                                                                                 \
    "rowid, cache_bytes, cache_requests, date, identifier, originalFilename, payload, restrictedUrl, trackingUrl"
#define NEWEST_FIRST " ORDER BY date DESC, rowid DESC"

// A list that reads its rows as it shows them: every row's id and folded name, and the ids of the listable rows, each
// read from an index alone in the order of its dates; rows of the same date are put in order afterwards.
const char *const selectListing = "SELECT rowid, date, foldedFilename FROM Upload INDEXED BY Upload_search"
                                  " ORDER BY date DESC";
const char *const selectListableIds = "SELECT rowid FROM Upload INDEXED BY Upload_listed WHERE " LISTABLE;
// A listed row without its payload, which the list reads only for the rows it draws.
const char *const selectUnread = "SELECT rowid, cache_bytes, cache_requests, date, identifier, originalFilename, NULL,"
                                 " restrictedUrl, trackingUrl FROM Upload WHERE rowid = ?1";
const char *const selectById = "SELECT " UPLOAD_COLUMNS " FROM Upload WHERE identifier = ?1 LIMIT 1";
const char *const selectListable = "SELECT " UPLOAD_COLUMNS " FROM Upload WHERE " LISTABLE NEWEST_FIRST;
const char *const selectMatching =
    "SELECT " UPLOAD_COLUMNS " FROM Upload WHERE instr(foldedFilename, ?1) > 0" NEWEST_FIRST;

// The folded name of a row without a name stays null, so that no search finds it.
QString foldedFilename(const QString &originalFilename)
{
    return originalFilename.isNull() ? QString() : HistoryListing::fold(originalFilename);
}

void foldFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray folded = HistoryListing::fold(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// One prepared statement, finalized when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) : m_result(sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr)) {}
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool prepared() const { return m_result == SQLITE_OK; }
    sqlite3_stmt *get() const { return m_statement; }

    void bind(int index, const QString &text)
    {
        if (text.isNull()) {
            sqlite3_bind_null(m_statement, index);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const QByteArray &data)
    {
        sqlite3_bind_blob(m_statement, index, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    void bind(int index, const QDateTime &date)
    {
        if (date.isValid())
            sqlite3_bind_double(m_statement, index, static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0);
        else
            sqlite3_bind_null(m_statement, index);
    }
    // True when the statement ran to its end.
    bool run() { return sqlite3_step(m_statement) == SQLITE_DONE; }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_result;
};

QString textColumn(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

Upload readUpload(sqlite3_stmt *statement)
{
    Upload upload;
    upload.rowId = sqlite3_column_int64(statement, 0);
    upload.cache_bytes = sqlite3_column_int64(statement, 1);
    upload.cache_requests = sqlite3_column_int64(statement, 2);
    if (sqlite3_column_type(statement, 3) != SQLITE_NULL)
        upload.date = QDateTime::fromMSecsSinceEpoch(qRound64(sqlite3_column_double(statement, 3) * 1000.0), Qt::UTC);
    upload.identifier = textColumn(statement, 4);
    upload.originalFilename = textColumn(statement, 5);
    const auto *payload = static_cast<const char *>(sqlite3_column_blob(statement, 6));
    upload.payload = QByteArray(payload, sqlite3_column_bytes(statement, 6));
    upload.restrictedUrl = textColumn(statement, 7);
    upload.trackingUrl = textColumn(statement, 8);
    return upload;
}

// A row whose payload is there but cannot be read would break every reader of the list.
bool readable(const Upload &upload)
{
    if (upload.payload.isEmpty())
        return true;
    QString error;
    if (upload.record(&error))
        return true;
    FW_LOG_ERROR(
        QStringLiteral("Skipping history item %1, its payload cannot be read: %2").arg(upload.identifier, error));
    return false;
}

}

HistoryStore &HistoryStore::sharedInstance()
{
    static HistoryStore *instance =
        new HistoryStore(FileLocations::applicationSupportDirectory() + CoreStrings::historyStoreFile);
    return *instance;
}

HistoryStore::HistoryStore(const QString &storePath) : m_storePath(storePath), m_keptRowsFile(keptRowsPath(storePath))
{
}

void HistoryStore::open()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
}

// The file is opened by the first operation, so that making the store costs a start nothing.
void HistoryStore::openLocked()
{
    if (m_opened)
        return;
    m_opened = true;
    initCoreData();
    takeKeptRowsFileLocked();
}

// Rows an earlier run could not write come back as kept rows and go into the store now.
void HistoryStore::takeKeptRowsFileLocked()
{
    QString error;
    const std::optional<QList<Upload>> rows = m_keptRowsFile.read(&error);
    if (!rows) {
        const QString aside = m_keptRowsFile.setAside();
        FW_LOG_ERROR(QStringLiteral("The unsaved history items in %1 cannot be read (%2); the file is kept as %3")
                         .arg(m_keptRowsFile.path(), error, aside.isEmpty() ? m_keptRowsFile.path() : aside));
        return;
    }
    if (rows->isEmpty())
        return;
    FW_LOG_INFO(QStringLiteral("Saving %1 history item(s) an earlier run could not save").arg(rows->size()));
    m_keptRows = *rows;
    saveLocked();
}

HistoryStore::~HistoryStore()
{
    sqlite3_close(m_db);
}

bool HistoryStore::initCoreData()
{
    FW_LOG_INFO(QStringLiteral("Using database at %1").arg(m_storePath));
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(m_storePath).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_openError = QString::fromUtf8(sqlite3_errmsg(m_db));
        FW_LOG_ERROR(QStringLiteral("Failed to initialize persistent store for History: %1").arg(m_openError));
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Every link and restricted URL is in here; a file the user made read-only stays so.
    PrivateFiles::restrict(m_storePath);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    sqlite3_create_function_v2(m_db, "fw_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction, nullptr,
                               nullptr, nullptr);
    // With the write-ahead log, a commit syncs nothing: the log is synced at each checkpoint. A commit outlives the
    // program's crash, and the store stays whole through a power loss, which may take the last commits. A sync for
    // each commit took longer than the upload of a small file.
    if (!execLocked("PRAGMA journal_mode=WAL", &m_openError) || !execLocked("PRAGMA synchronous=NORMAL", &m_openError)
        || !execLocked(schema, &m_openError) || !addFoldedFilenamesLocked()) {
        FW_LOG_ERROR(QStringLiteral("Failed to initialize managed object model for History"));
        FW_LOG_ERROR(QStringLiteral("Failed to initialize persistent store for History: %1").arg(m_openError));
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    m_openError.clear();
    return true;
}

// Stores of earlier versions have no folded names, and their rows need them. A store another program holds locked
// opens all the same; its rows are folded at a later start.
bool HistoryStore::addFoldedFilenamesLocked()
{
    {
        Statement column(m_db, "SELECT foldedFilename FROM Upload LIMIT 0");
        if (!column.prepared() && !execLocked(addFoldedColumn, &m_openError))
            return false;
    }
    if (!execLocked(indexes, &m_openError))
        return false;
    Statement unfolded(m_db, selectUnfolded);
    if (unfolded.prepared() && sqlite3_step(unfolded.get()) == SQLITE_ROW) {
        QString error;
        if (!execLocked(foldUnfolded, &error))
            FW_LOG_ERROR(QStringLiteral("Failed to prepare the history for searching: %1").arg(error));
    }
    return true;
}

// A store that could not be opened, or only for reading, may take rows again once the file is fixed.
void HistoryStore::reopenLocked()
{
    sqlite3_close(m_db);
    m_db = nullptr;
    keepRolledBackRowsLocked();
    initCoreData();
}

QString HistoryStore::lastErrorLocked() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_openError;
}

bool HistoryStore::execLocked(const char *sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : "unknown error");
    sqlite3_free(message);
    return false;
}

// Changes collect in one open transaction, as in a context, until save() commits them.
bool HistoryStore::beginChangesLocked()
{
    if (!m_db || sqlite3_db_readonly(m_db, "main") == 1)
        reopenLocked();
    if (!m_db)
        return false;
    return !sqlite3_get_autocommit(m_db) || execLocked("BEGIN");
}

std::optional<QString> HistoryStore::save()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return saveLocked();
}

std::optional<QString> HistoryStore::saveLocked()
{
    const bool tryKeptRows = !m_writeFailed;
    m_writeFailed = false;
    std::optional<QString> error = commitLocked();
    if (!error && tryKeptRows && !m_keptRows.isEmpty())
        error = writeKeptRowsLocked();
    writeKeptRowsFileLocked();
    if (!error && !m_keptRows.isEmpty())
        error = QStringLiteral("%1 new history item(s) could not be written yet: %2")
                    .arg(m_keptRows.size())
                    .arg(m_keptReason);
    if (!error && !m_db)
        error = m_openError;
    if (error)
        FW_LOG_ERROR(QStringLiteral("Failed to save database: %1").arg(*error));
    return error;
}

// A commit that fails leaves no transaction half done: it is rolled back, and its new rows are kept.
std::optional<QString> HistoryStore::commitLocked()
{
    keepRolledBackRowsLocked();
    if (!m_db || sqlite3_get_autocommit(m_db))
        return std::nullopt;
    QString error;
    if (execLocked("COMMIT", &error)) {
        m_uncommittedRows.clear();
        return std::nullopt;
    }
    if (!sqlite3_get_autocommit(m_db))
        execLocked("ROLLBACK");
    m_keptReason = error;
    keepRolledBackRowsLocked();
    return error;
}

// The new row's id; nullopt, with the reason kept, when the file does not take the row.
std::optional<qint64> HistoryStore::insertLocked(const Upload &upload)
{
    if (beginChangesLocked()) {
        Statement insert(m_db, "INSERT INTO Upload (date, identifier, originalFilename, payload, foldedFilename,"
                               " cache_bytes, cache_requests) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        insert.bind(1, upload.date);
        insert.bind(2, upload.identifier);
        insert.bind(3, upload.originalFilename);
        insert.bind(4, upload.payload);
        insert.bind(5, foldedFilename(upload.originalFilename));
        insert.bind(6, upload.cache_bytes);
        insert.bind(7, upload.cache_requests);
        if (insert.prepared() && insert.run())
            return sqlite3_last_insert_rowid(m_db);
    }
    m_keptReason = lastErrorLocked();
    m_writeFailed = true;
    keepRolledBackRowsLocked();
    return std::nullopt;
}

// The same row, payload and all, is in the file already: written by a run that ended before it could say so.
bool HistoryStore::isStoredLocked(const Upload &upload)
{
    if (!m_db)
        return false;
    Statement select(m_db, "SELECT 1 FROM Upload WHERE identifier IS ?1 AND payload = ?2 LIMIT 1");
    select.bind(1, upload.identifier);
    select.bind(2, upload.payload);
    return select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW;
}

// A failed write may roll back the whole transaction (a full disk does, at the commit): its new rows join the kept
// ones, after them, as they are newer.
void HistoryStore::keepRolledBackRowsLocked()
{
    if (m_uncommittedRows.isEmpty() || (m_db && !sqlite3_get_autocommit(m_db)))
        return;
    FW_LOG_ERROR(QStringLiteral("%1 new history item(s) were rolled back, they are kept until the history file takes "
                                "them: %2")
                     .arg(m_uncommittedRows.size())
                     .arg(m_keptReason));
    for (Upload &row : m_uncommittedRows) {
        row.rowId = 0;
        m_keptRows.append(row);
    }
    m_uncommittedRows.clear();
    m_keptRowsFileStale = true;
    writeKeptRowsFileLocked();
}

// In a transaction of their own, so that they meet the file as it is now, and all or none of them.
std::optional<QString> HistoryStore::writeKeptRowsLocked()
{
    for (const Upload &row : std::as_const(m_keptRows)) {
        if (!isStoredLocked(row) && !insertLocked(row)) {
            if (m_db && !sqlite3_get_autocommit(m_db))
                execLocked("ROLLBACK");
            return m_keptReason;
        }
    }
    if (const std::optional<QString> error = commitLocked())
        return error;
    m_keptRows.clear();
    m_keptRowsFileStale = true;
    return std::nullopt;
}

// The file holds the kept rows, or is gone when there are none; a disk that refuses it now is tried again later.
void HistoryStore::writeKeptRowsFileLocked()
{
    if (!m_keptRowsFileStale)
        return;
    QString error;
    if (m_keptRowsFile.write(m_keptRows, &error)) {
        m_keptRowsFileStale = false;
        return;
    }
    FW_LOG_ERROR(QStringLiteral("Failed to write the unsaved history items to %1, they are kept in memory: %2")
                     .arg(m_keptRowsFile.path(), error));
}

Upload HistoryStore::newUpload()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    Upload upload;
    if (!beginChangesLocked())
        return upload;
    Statement insert(m_db, "INSERT INTO Upload (cache_bytes, cache_requests) VALUES (?1, ?2)");
    insert.bind(1, upload.cache_bytes);
    insert.bind(2, upload.cache_requests);
    if (insert.prepared() && insert.run())
        upload.rowId = sqlite3_last_insert_rowid(m_db);
    return upload;
}

std::optional<Upload> HistoryStore::newUploadFromDict(const QVariantMap &record)
{
    QString error;
    const QByteArray payload = KeyedArchive::archive(record, &error);
    if (payload.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Failed to archive: %1").arg(LogText::describe(record)));
        return std::nullopt;
    }
    Upload upload;
    upload.payload = payload;
    upload.date = record.value(CoreStrings::date).toDateTime();
    upload.identifier = record.value(CoreStrings::identifier).toString();
    upload.originalFilename = record.value(CoreStrings::originalFilename).toString();

    QMutexLocker lock(&m_mutex);
    openLocked();
    if (const std::optional<qint64> rowId = insertLocked(upload)) {
        upload.rowId = *rowId;
        m_uncommittedRows.append(upload);
        return upload;
    }
    FW_LOG_ERROR(QStringLiteral("Failed to insert history item %1, it is kept until the history file takes it: %2")
                     .arg(upload.identifier, m_keptReason));
    m_keptRows.append(upload);
    m_keptRowsFileStale = true;
    writeKeptRowsFileLocked();
    return upload;
}

void HistoryStore::updateUpload(const Upload &upload)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    if (!beginChangesLocked())
        return;
    Statement update(m_db, "UPDATE Upload SET cache_bytes = ?1, cache_requests = ?2, date = ?3, identifier = ?4,"
                           " originalFilename = ?5, payload = ?6, restrictedUrl = ?7, trackingUrl = ?8,"
                           " foldedFilename = ?10 WHERE rowid = ?9");
    update.bind(1, upload.cache_bytes);
    update.bind(2, upload.cache_requests);
    update.bind(3, upload.date);
    update.bind(4, upload.identifier);
    update.bind(5, upload.originalFilename);
    update.bind(6, upload.payload);
    update.bind(7, upload.restrictedUrl);
    update.bind(8, upload.trackingUrl);
    update.bind(9, upload.rowId);
    update.bind(10, foldedFilename(upload.originalFilename));
    if (!update.prepared() || !update.run()) {
        FW_LOG_ERROR(QStringLiteral("Failed to change history item %1: %2").arg(upload.identifier, lastErrorLocked()));
        keepRolledBackRowsLocked();
    }
}

void HistoryStore::deleteObject(const Upload &upload)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    if (!beginChangesLocked())
        return;
    Statement remove(m_db, "DELETE FROM Upload WHERE rowid = ?1");
    remove.bind(1, upload.rowId);
    if (!remove.prepared() || !remove.run()) {
        FW_LOG_ERROR(QStringLiteral("Failed to delete history item %1: %2").arg(upload.identifier, lastErrorLocked()));
        keepRolledBackRowsLocked();
    }
}

std::optional<QList<Upload>> HistoryStore::fetchLocked(const char *sql, const QString &argument, int limit, Rows rows)
{
    if (!m_db)
        return QList<Upload>();
    Statement select(m_db, sql);
    select.bind(1, argument);
    QList<Upload> uploads;
    int result = select.prepared() ? SQLITE_DONE : SQLITE_ERROR;
    while (result != SQLITE_ERROR && (limit < 0 || uploads.size() < limit)) {
        result = sqlite3_step(select.get());
        if (result != SQLITE_ROW)
            break;
        const Upload upload = readUpload(select.get());
        if (rows == Rows::All || readable(upload))
            uploads.append(upload);
    }
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return std::nullopt;
    return uploads;
}

QList<Upload> HistoryStore::historyLocked(const char *sql, const QString &argument, int limit)
{
    const std::optional<QList<Upload>> uploads = fetchLocked(sql, argument, limit, Rows::SkipUnreadable);
    if (!uploads) {
        FW_LOG_ERROR(QStringLiteral("Failed to fetch history: %1").arg(lastErrorLocked()));
        return {};
    }
    return *uploads;
}

std::optional<Upload> HistoryStore::uploadById(const QString &identifier)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    const std::optional<QList<Upload>> found = fetchLocked(selectById, identifier, 1, Rows::All);
    if (!found) {
        FW_LOG_ERROR(QStringLiteral("Failed to fetch history item %1: %2").arg(identifier, lastErrorLocked()));
        return std::nullopt;
    }
    if (found->size() != 1)
        return std::nullopt;
    return found->first();
}

QList<Upload> HistoryStore::uploadHistoryForPopup()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return historyLocked(selectListable, QString(), popupLimit);
}

QList<Upload> HistoryStore::uploadHistory()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return historyLocked(selectListable, QString(), noLimit);
}

QList<Upload> HistoryStore::uploadHistoryWithSearchTerm(const QString &term)
{
    // As in a "contains" predicate, an empty term is contained nowhere.
    if (term.isEmpty())
        return {};
    QMutexLocker lock(&m_mutex);
    openLocked();
    return historyLocked(selectMatching, HistoryListing::fold(term), noLimit);
}

HistoryListing HistoryStore::listing()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    HistoryListing listing;
    QList<qint64> listable;
    if (!m_db)
        return listing;
    Statement named(m_db, selectListing);
    int result = named.prepared() ? SQLITE_ROW : SQLITE_ERROR;
    while (result == SQLITE_ROW && (result = sqlite3_step(named.get())) == SQLITE_ROW) {
        sqlite3_stmt *row = named.get();
        const std::optional<double> date =
            sqlite3_column_type(row, 1) == SQLITE_NULL ? std::nullopt : std::optional(sqlite3_column_double(row, 1));
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(row, 2));
        listing.add(date, sqlite3_column_int64(row, 0), QByteArrayView(name, name ? sqlite3_column_bytes(row, 2) : 0));
    }
    Statement listed(m_db, selectListableIds);
    if (result == SQLITE_DONE)
        result = listed.prepared() ? SQLITE_ROW : SQLITE_ERROR;
    while (result == SQLITE_ROW && (result = sqlite3_step(listed.get())) == SQLITE_ROW)
        listable.append(sqlite3_column_int64(listed.get(), 0));
    if (result != SQLITE_DONE) {
        FW_LOG_ERROR(QStringLiteral("Failed to fetch history: %1").arg(lastErrorLocked()));
        return {};
    }
    listing.finish(std::move(listable));
    return listing;
}

QList<Upload> HistoryStore::uploadsUnread(const QList<qint64> &rowIds)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    QList<Upload> uploads;
    uploads.reserve(rowIds.size());
    Statement select(m_db, selectUnread);
    for (const qint64 rowId : rowIds) {
        if (!select.prepared()) {
            uploads.append(Upload());
            continue;
        }
        select.bind(1, rowId);
        uploads.append(sqlite3_step(select.get()) == SQLITE_ROW ? readUpload(select.get()) : Upload());
        sqlite3_reset(select.get());
    }
    return uploads;
}

void HistoryStore::clearDatabase()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    m_keptRows.clear();
    m_keptRowsFileStale = true;
    writeKeptRowsFileLocked();
    QString error;
    if (!beginChangesLocked() || !execLocked("DELETE FROM Upload", &error)) {
        FW_LOG_INFO(QStringLiteral("Failed to clear database: %1").arg(error.isEmpty() ? lastErrorLocked() : error));
        return;
    }
    saveLocked();
}

void HistoryStore::setCacheColumn(const char *column, qint64 value, const QString &identifier)
{
    const std::optional<Upload> upload = uploadById(identifier);
    if (!upload)
        return;
    QMutexLocker lock(&m_mutex);
    openLocked();
    if (!beginChangesLocked())
        return;
    Statement update(m_db,
                     QByteArray("UPDATE Upload SET ").append(column).append(" = ?1 WHERE rowid = ?2").constData());
    update.bind(1, value);
    update.bind(2, upload->rowId);
    if (!update.prepared() || !update.run()) {
        FW_LOG_ERROR(QStringLiteral("Failed to change history item %1: %2").arg(identifier, lastErrorLocked()));
        keepRolledBackRowsLocked();
    }
    saveLocked();
}

void HistoryStore::setBytesCache(qint64 bytes, const QString &identifier)
{
    setCacheColumn("cache_bytes", bytes, identifier);
}

void HistoryStore::setRequestsCache(qint64 requests, const QString &identifier)
{
    setCacheColumn("cache_requests", requests, identifier);
}

qint64 HistoryStore::bytesCacheForUpload(const QString &identifier)
{
    const std::optional<Upload> upload = uploadById(identifier);
    return upload ? upload->cache_bytes : -1;
}

qint64 HistoryStore::requestsCacheForUpload(const QString &identifier)
{
    const std::optional<Upload> upload = uploadById(identifier);
    return upload ? upload->cache_requests : -1;
}
