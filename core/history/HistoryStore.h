#pragma once

#include "core/history/HistoryListing.h"
#include "core/history/KeptHistoryRows.h"
#include "core/history/Upload.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <optional>

struct sqlite3;

// The upload history (QVCoreDataService): the entity "Upload" in the SQLite file "History.sqlite" of the application-
// support folder. Changes (new rows, updates, deletes) become durable on the next save(); queries see them at once. No
// operation fails towards its caller: errors are logged and show as nothing, an empty list or -1. A new row the file
// does not take (locked, read-only, damaged, missing, full, failing) is kept and written again by the next save();
// until then queries do not see it and save() reports it. Kept rows also go to a small private file beside the store,
// which the next store over the same file takes them from, so that they outlive the program. Safe from any thread.
class HistoryStore
{
public:
    static HistoryStore &sharedInstance();
    // A store over the file at storePath; sharedInstance() uses the application-support folder. The file is opened
    // by open() or by the first operation.
    explicit HistoryStore(const QString &storePath);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    void open();
    // The error, already logged, or nullopt when everything is on disk.
    std::optional<QString> save();

    Upload newUpload();
    // A row for the record (which should carry "date"); nullopt when the record cannot be archived. A row the file
    // does not take comes back with rowId 0 and stays kept until a later save writes it.
    std::optional<Upload> newUploadFromDict(const QVariantMap &record);
    // Writes every column of the row back.
    void updateUpload(const Upload &upload);
    void deleteObject(const Upload &upload);

    std::optional<Upload> uploadById(const QString &identifier);
    // Listable rows (an identifier and a readable payload), newest first: the 10 newest, or all.
    QList<Upload> uploadHistoryForPopup();
    QList<Upload> uploadHistory();
    // Rows whose originalFilename contains the term, case and accents ignored, newest first.
    QList<Upload> uploadHistoryWithSearchTerm(const QString &term);
    // The same rows for a list that reads each row only when it shows it and searches as the user types: every
    // row's id and folded name, newest first. Its search finds the rows whose payload cannot be read too.
    HistoryListing listing();
    // These rows without their payloads (uploadById reads those), in the order given; a row deleted since comes as
    // an empty Upload.
    QList<Upload> uploadsUnread(const QList<qint64> &rowIds);
    // Deletes every row in the store file.
    void clearDatabase();

    void setBytesCache(qint64 bytes, const QString &identifier);
    void setRequestsCache(qint64 requests, const QString &identifier);
    qint64 bytesCacheForUpload(const QString &identifier);  // -1 when there is no such row
    qint64 requestsCacheForUpload(const QString &identifier);  // -1 when there is no such row

private:
    enum class Rows { SkipUnreadable, All };

    bool initCoreData();
    bool addFoldedFilenamesLocked();
    void reopenLocked();
    bool execLocked(const char *sql, QString *error = nullptr);
    bool beginChangesLocked();
    std::optional<QString> saveLocked();
    std::optional<QString> commitLocked();
    std::optional<qint64> insertLocked(const Upload &upload);
    bool isStoredLocked(const Upload &upload);
    void keepRolledBackRowsLocked();
    std::optional<QString> writeKeptRowsLocked();
    void openLocked();
    void takeKeptRowsFileLocked();
    void writeKeptRowsFileLocked();
    std::optional<QList<Upload>> fetchLocked(const char *sql, const QString &argument, int limit, Rows rows);
    QList<Upload> historyLocked(const char *sql, const QString &argument, int limit);
    void setCacheColumn(const char *column, qint64 value, const QString &identifier);
    QString lastErrorLocked() const;

    const QString m_storePath;
    QMutex m_mutex;
    bool m_opened = false;
    sqlite3 *m_db = nullptr;
    QString m_openError;  // why there is no store, while there is none
    // New rows in the open transaction, which a failed write may roll back.
    QList<Upload> m_uncommittedRows;
    // New rows the file did not take, oldest first, with the reason of the last failed write, and their file.
    QList<Upload> m_keptRows;
    QString m_keptReason;
    const KeptHistoryRows m_keptRowsFile;
    bool m_keptRowsFileStale = false;
    // A write failed since the last save: the save does not try again at once, it would only meet the same lock.
    bool m_writeFailed = false;
};
