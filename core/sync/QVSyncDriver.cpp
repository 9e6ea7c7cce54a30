/*
 * Decides when and how the history is exchanged with the sync service through a QVSync client. A
 * QTimer fires doSync, which pulls changes with getUpdates and hands the reply to merge; merge
 * runs SyncMerge over the changes, saves and reloads the history when something was added or
 * removed, and finishMerge then stores the service's marker. sendUpdate and sendInitialData push
 * local changes through worker threads, and every failed reply goes through applyStopRule, which
 * on a 401 or 500 stops the timer and clears the token. m_isSyncing keeps pulls from overlapping,
 * and the status sits behind m_statusMutex because a worker sets it too.
 */
#include "core/sync/QVSyncDriver.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "core/sync/SyncMerge.h"
#include "core/sync/SyncSettings.h"
#include "core/sync/SyncStrings.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/UserNotifications.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <QPointer>

#include <cmath>

namespace {

// The service's marker of a pull, kept as the decimal text of a 64-bit integer; a number beyond one is refused
// rather than cast to nonsense.
std::optional<qint64> marker(const QJsonValue &latest)
{
    // Only a JSON number can be a marker; a string, null or a missing field returns nothing, and
    // finishMerge then leaves the stored marker as it was.
    if (!latest.isDouble())
        return std::nullopt;
    const double value = latest.toDouble();
    // The bounds are those of qint64: -2^63 converts exactly, while 2^63 (9223372036854775808.0)
    // is already out of range and refused, and NaN or infinity fail isfinite; converting any such
    // double to qint64 would be undefined behaviour.
    if (std::isfinite(value) && value >= -0x1p63 && value < 0x1p63)
        return static_cast<qint64>(value);
    FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: the service's marker %1 is out of range, not kept").arg(value));
    return std::nullopt;
}

void notifyFailure(const QString &text)
{
    // The notification is handed to the main thread, whichever thread reports the failure.
    Dispatch::main([text] { UserNotifications::deliver(SyncStrings::syncFailure, text); });
}

}

QVSyncDriver::QVSyncDriver(QVSync &client, QObject *parent) : QObject(parent), m_client(client)
{
    // Each timeout pulls once; doSync itself drops a tick while an earlier pull is still running.
    connect(&m_timer, &QTimer::timeout, this, &QVSyncDriver::doSync);
}

QVSync &QVSyncDriver::client() const
{
    return m_client;
}

qint64 QVSyncDriver::interval(const SyncContext &context)
{
    return context.secureDefaults.value(SyncSettings::syncInterval);
}

void QVSyncDriver::setUpSync()
{
    // Without a token nothing starts, and a timer that is already running is left as it is.
    if (!m_client.isSignedIn())
        return;
    // A new start clears the flag that stopAndSignOut set, so sessionEnded() reads false again.
    m_sessionEnded = false;
    const qint64 seconds = interval(m_client.context());
    FW_LOG_INFO(QStringLiteral("Ferrywing Sync: starting with interval %1").arg(seconds));
    // The seconds are scaled by the context's millisecondsPerSecond, e.g. 60 × 1000 = 60000 ms,
    // and narrowed to the int that QTimer takes, so the product must stay below about 24.8 days.
    m_timer.start(static_cast<int>(seconds * m_client.context().millisecondsPerSecond));
    setSyncStatus(SyncStrings::waitingForFirstSync);
}

void QVSyncDriver::setUpSyncAtLaunch()
{
    // The keyring is read once the launch is over and the program listens: its library, its thread and the Secret
    // Service's answers stay out of the start.
    Dispatch::main([guard = QPointer<QVSyncDriver>(this)] {
        // Each hop checks the guard again, because the driver may be destroyed between the first
        // main-thread task, the worker and the return.
        if (!guard)
            return;
        // The reads run on a low-priority worker because the first read of each secret blocks on
        // the keychain.
        Dispatch::global(Dispatch::Priority::Low, [guard] {
            if (!guard)
                return;
            // The client keeps both: the interface thread then reads no keychain.
            guard->m_client.token();
            guard->m_client.passPhrase();
            // setUpSync runs back on the main thread, where the timer lives; its isSignedIn check
            // now answers from memory.
            Dispatch::main([guard] {
                if (guard)
                    guard->setUpSync();
            });
        });
    });
}

void QVSyncDriver::stopSync()
{
    m_timer.stop();
}

bool QVSyncDriver::isTimerRunning() const
{
    return m_timer.isActive();
}

int QVSyncDriver::timerIntervalMilliseconds() const
{
    return m_timer.interval();
}

QVariantMap QVSyncDriver::syncEntry(const QVariantMap &record)
{
    // The caller's record is copied, not changed; a record without a date gets the current time,
    // written as local-time text in SyncStrings::dateFormat.
    QVariantMap entry = record;
    const QDateTime date = record.contains(CoreStrings::date) ? record.value(CoreStrings::date).toDateTime()
                                                              : Clock::now();
    entry.insert(CoreStrings::date, date.toLocalTime().toString(SyncStrings::dateFormat));
    entry.insert(CoreStrings::hasBeenSynced, true);
    return entry;
}

void QVSyncDriver::sendUpdate(const QVariantMap &record, const QString &action)
{
    // Signed out, the change is dropped, not kept for later.
    if (!m_client.isSignedIn())
        return;
    // The entry is built on the calling thread and captured by value, so the worker never reads
    // the caller's record.
    const QVariantMap entry = syncEntry(record);
    Dispatch::global(Dispatch::Priority::Low, [guard = QPointer<QVSyncDriver>(this), entry, action] {
        if (!guard)
            return;
        // The connectivity check and setSyncStatus both run on this worker, which is why the
        // status is guarded by a mutex.
        if (!guard->m_client.context().internetConnection()) {
            FW_LOG_INFO(QStringLiteral("Ferrywing Sync: no internet connection, not syncing."));
            return;
        }
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: starting sync..."));
        guard->setSyncStatus(SyncStrings::updateStarted);
        guard->m_client.sendUpdate(
            [guard, identifier = entry.value(CoreStrings::identifier).toString(), action](const QVSync::Reply &reply) {
                if (!guard)
                    return;
                if (reply.error) {
                    guard->setSyncStatus(SyncStrings::syncError);
                    FW_LOG_INFO(
                        QStringLiteral("Ferrywing Sync: error while syncing: %1").arg(reply.error->description));
                    guard->applyStopRule(reply);
                    return;
                }
                // A create is followed by the upload's thumbnail; a delete sends nothing more.
                if (action == SyncStrings::create)
                    guard->m_client.updatePreview(identifier);
                guard->setSyncStatus(SyncStrings::updateFinished);
            },
            entry, action);
    });
}

void QVSyncDriver::sendInitialData()
{
    SyncContext &context = m_client.context();
    if (!context.internetConnection()) {
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: no internet connection, not sending any data."));
        return;
    }
    FW_LOG_INFO(QStringLiteral("Ferrywing Sync: starting sync..."));
    setSyncStatus(SyncStrings::sendingInitialData);
    // Clearing the stored marker makes the next pull ask for every change; creates that are
    // already in the history are then skipped by SyncMerge.
    context.secureDefaults.setValue(SyncSettings::syncLatest, QStringLiteral(""));
    // The settings are written out at once, so the cleared marker holds even if the program quits
    // before the next pull.
    context.defaults.synchronize();
    // Reading the whole history takes a while: a worker reads it, and the driver, if it is still there, sends it.
    // The worker touches only the history, which outlives the driver.
    Dispatch::global(Dispatch::Priority::Low, [guard = QPointer<QVSyncDriver>(this), &history = context.history] {
        QList<QVariantMap> entries;
        for (const Upload &row : history.uploadHistory()) {
            // Rows whose record() yields nothing are left out of the batch.
            if (const std::optional<QVariantMap> record = row.record())
                entries.append(syncEntry(*record));
        }
        // The entries are copied into the main-thread task; if the driver is gone by then, nothing
        // is sent.
        Dispatch::main([guard, entries] {
            if (guard)
                guard->sendEntries(entries);
        });
    });
}

void QVSyncDriver::sendEntries(const QList<QVariantMap> &entries)
{
    // Without a pass phrase the client sends nothing and never calls this completion, so the
    // status stays at sendingInitialData.
    m_client.sendInitialData(
        [guard = QPointer<QVSyncDriver>(this)](const QVSync::Reply &reply) {
            if (!guard)
                return;
            if (reply.error) {
                guard->setSyncStatus(SyncStrings::syncError);
                FW_LOG_INFO(QStringLiteral("Ferrywing Sync: error while sending initial data: %1")
                                .arg(reply.error->description));
                guard->applyStopRule(reply);
                return;
            }
            guard->setSyncStatus(SyncStrings::initialDataSent);
        },
        entries);
}

void QVSyncDriver::doSync()
{
    // m_isSyncing is set below and cleared by merge or finishMerge; while it is set, timer ticks
    // and direct calls are dropped.
    if (m_isSyncing) {
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: currently syncing, aborting..."));
        return;
    }
    if (!m_client.context().internetConnection()) {
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: no internet connection, not syncing."));
        return;
    }
    FW_LOG_INFO(QStringLiteral("Ferrywing Sync: starting sync..."));
    setSyncStatus(SyncStrings::syncStarted);
    // The token is checked after the connection, so an offline tick keeps the timer running even
    // when signed out; once online, a missing token stops the timer until the next setUpSync.
    if (!m_client.isSignedIn()) {
        m_timer.stop();
        setSyncStatus(SyncStrings::noSyncToken);
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: no sync token available, invalidating..."));
        return;
    }
    m_isSyncing = true;
    // The landing-page check runs beside the pull and is not covered by m_isSyncing.
    m_client.checkForLandingPageUpdate();
    // If the driver is gone when the reply arrives, merge never runs.
    m_client.getUpdates([guard = QPointer<QVSyncDriver>(this)](const QVSync::Reply &reply) {
        if (guard)
            guard->merge(reply);
    });
}

bool QVSyncDriver::isSyncing() const
{
    return m_isSyncing;
}

void QVSyncDriver::merge(const QVSync::Reply &reply)
{
    if (reply.error) {
        m_isSyncing = false;
        setSyncStatus(SyncStrings::syncError);
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: error while syncing: %1").arg(reply.error->description));
        applyStopRule(reply);
        return;
    }
    setSyncStatus(SyncStrings::receivedData);
    const QJsonValue data = reply.body.value(SyncStrings::data);
    // A missing "data" field counts as an empty list without a warning; any other value that is no
    // array is logged and also merged as empty, so finishMerge still moves the marker.
    if (!data.isArray() && !data.isUndefined())
        FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: the changes of the reply are no list, nothing merged"));
    const SyncMerge::Result result = SyncMerge(m_client).run(data.toArray());
    // SyncMerge stops at the first create that needs the pass phrase; the marker is not moved, so
    // the same changes are pulled again after the next sign-in.
    if (result.passPhraseMissing) {
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: passphrase error"));
        notifyFailure(SyncStrings::noPassPhrase);
        stopAndSignOut();
        m_isSyncing = false;
        return;
    }
    SyncContext &context = m_client.context();
    // Nothing is saved or reloaded when no row changed, e.g. a batch of two creates of entries
    // already present gives 0 added and 0 removed.
    if (result.added > 0 || result.removed > 0) {
        context.history.save();
        context.defaults.synchronize();
        if (!context.secureDefaults.value(CoreSettings::notifications)) {
            UserNotifications::deliver(SyncStrings::syncCompleted,
                                       SyncStrings::syncCompletedText.arg(result.added).arg(result.removed));
        }
        CoreEvents::reloadHistory();
        CoreEvents::reloadPopover();
    }
    finishMerge(reply);
}

void QVSyncDriver::finishMerge(const QVSync::Reply &reply)
{
    // The marker moves on only once its changes are merged, so a merge that stopped early is pulled again.
    if (const std::optional<qint64> latest = marker(reply.body.value(SyncStrings::latest))) {
        SyncContext &context = m_client.context();
        context.secureDefaults.setValue(SyncSettings::syncLatest, QString::number(*latest));
        context.defaults.synchronize();
    }
    m_isSyncing = false;
    setSyncStatus(SyncStrings::successfullySynchronized);
    FW_LOG_INFO(QStringLiteral("Ferrywing Sync: sync completed"));
}

void QVSyncDriver::applyStopRule(const QVSync::Reply &reply)
{
    // Only 401 and 500 end the session; any other failure, including no answer at all (status 0),
    // leaves the timer running for the next tick.
    if (reply.statusCode == 401) {
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: access denied, token probably expired"));
        notifyFailure(SyncStrings::sessionExpired);
    } else if (reply.statusCode == 500) {
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: server error"));
        notifyFailure(SyncStrings::serverError);
    } else {
        return;
    }
    stopAndSignOut();
}

void QVSyncDriver::stopAndSignOut()
{
    m_timer.stop();
    // An empty token signs the client out, so isSignedIn stays false and setUpSync returns early
    // until a new sign-in.
    m_client.setToken({});
    m_sessionEnded = true;
    emit signedOutByService();
}

bool QVSyncDriver::sessionEnded() const
{
    return m_sessionEnded;
}

QVariantMap QVSyncDriver::syncStatus() const
{
    QMutexLocker lock(&m_statusMutex);
    return m_syncStatus;
}

void QVSyncDriver::setSyncStatus(const QString &message)
{
    // Each status carries the time at which it was set.
    const QVariantMap status{{SyncStrings::statusDate, Clock::now()}, {SyncStrings::statusMessage, message}};
    {
        QMutexLocker lock(&m_statusMutex);
        m_syncStatus = status;
    }
    // The status is stored under the lock before the signal is sent to the main thread, so
    // syncStatus() already answers with it when listeners run.
    Dispatch::onMainThread([this, status] { emit syncStatusChanged(status); }, this);
}
