#pragma once

#include "core/sync/QVSync.h"

#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

// Decides when the history is exchanged with the sync service: pulls on a repeating timer and on "doSync", pushes
// each new upload and each delete, sends the whole history after sign-in, and reports progress as a status
// ({"date", "message"}) through syncStatusChanged. A 401 or 500 from the service stops sync and signs out.
class QVSyncDriver : public QObject
{
    Q_OBJECT
public:
    explicit QVSyncDriver(QVSync &client, QObject *parent = nullptr);

    QVSync &client() const;

    // (Re)starts the pull timer with the interval of the settings, when signed in.
    void setUpSync();
    // As setUpSync, for the program's start: the token and the pass phrase are read on a worker first, so the start
    // never waits for the keyring, which may ask the user to unlock it.
    void setUpSyncAtLaunch();
    // Signing out: the timer stops until the next sign-in.
    void stopSync();
    bool isTimerRunning() const;
    int timerIntervalMilliseconds() const;

    // Pushes one change ("create" or "delete") of a history record.
    void sendUpdate(const QVariantMap &record, const QString &action);
    // Pushes the whole history; the next pull then starts from the beginning.
    void sendInitialData();
    // Pulls and merges the changes of other machines; main thread.
    void doSync();
    bool isSyncing() const;

    QVariantMap syncStatus() const;
    // The service ended the session (it refused the token or failed, or the pass phrase was missing while merging):
    // signed out until the next sign-in.
    bool sessionEnded() const;

    // What is sent for a record: "date" as local text (now when it has none) and "hasBeenSynced" YES.
    static QVariantMap syncEntry(const QVariantMap &record);
    // "sync_interval" in seconds; 60 when unset.
    static qint64 interval(const SyncContext &context);

signals:
    // The session has just ended, as sessionEnded() tells.
    void signedOutByService();
    // A new status, as syncStatus() tells; on the main thread.
    void syncStatusChanged(const QVariantMap &status);

private:
    void sendEntries(const QList<QVariantMap> &entries);
    void setSyncStatus(const QString &message);
    // After a failed request: a 401 or 500 stops sync and signs out.
    void applyStopRule(const QVSync::Reply &reply);
    void stopAndSignOut();
    void merge(const QVSync::Reply &reply);
    void finishMerge(const QVSync::Reply &reply);

    QVSync &m_client;
    QTimer m_timer;
    bool m_isSyncing = false;
    bool m_sessionEnded = false;
    mutable QMutex m_statusMutex;
    QVariantMap m_syncStatus;
};
