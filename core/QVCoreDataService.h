#pragma once

#include "core/Upload.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <optional>

struct sqlite3;

// The upload history: the entity "Upload" in the SQLite file "History.sqlite" of the application-support folder.
// Changes (new rows, updates, deletes) become durable on the next save(); queries see them at once. No operation
// fails towards its caller: errors are logged and show as nothing, an empty list or -1. Safe from any thread.
class QVCoreDataService
{
public:
    static QVCoreDataService &sharedInstance();
    // A store over the file at storePath; sharedInstance() uses the application-support folder.
    explicit QVCoreDataService(const QString &storePath);
    ~QVCoreDataService();
    QVCoreDataService(const QVCoreDataService &) = delete;
    QVCoreDataService &operator=(const QVCoreDataService &) = delete;

    // The error, already logged, or nullopt when everything is on disk.
    std::optional<QString> save();

    Upload newUpload();
    // A row for the record (which should carry "date"); nullopt when the record cannot be archived.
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
    // Deletes every row in the store file.
    void clearDatabase();

    void setBytesCache(qint64 bytes, const QString &identifier);
    void setRequestsCache(qint64 requests, const QString &identifier);
    qint64 bytesCacheForUpload(const QString &identifier);     // -1 when there is no such row
    qint64 requestsCacheForUpload(const QString &identifier);  // -1 when there is no such row

private:
    enum class Rows { SkipUnreadable, All };

    bool initCoreData(const QString &storePath);
    bool execLocked(const char *sql, QString *error = nullptr);
    bool beginChangesLocked();
    std::optional<QString> saveLocked();
    std::optional<QList<Upload>> fetchLocked(const char *sql, const QString &argument, int limit, Rows rows);
    QList<Upload> historyLocked(const char *sql, const QString &argument, int limit);
    void setCacheColumn(const char *column, qint64 value, const QString &identifier);
    QString lastErrorLocked() const;

    QMutex m_mutex;
    sqlite3 *m_db = nullptr;
};
