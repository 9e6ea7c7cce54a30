/*
 * Fetches download counts for the shown cloud records, one request per account. Records without an
 * account are skipped, along with those that are not cloud records. Each Request carries the file
 * names and a map from name to identifier, and goes out through CloudStats::fetch. m_running holds
 * the accounts that have a request out. A new request for such an account replaces any request
 * already waiting in m_waiting, so at most one request waits per account and it covers the newest
 * rows. received() logs an error, or writes the counts to rows and caches, and then starts the
 * waiting request.
 */
#include "menubar/popover/CloudStatsUpdater.h"

#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "menubar/history/CloudStats.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "platform/base/Log.h"
#include "upload/contract/SameAccount.h"
#include "upload/UploadStrings.h"

#include <QMap>

CloudStatsUpdater::CloudStatsUpdater(RowLookup rowFor, const ConnectionStore &connections, QObject *parent)
    : QObject(parent),
      m_rowFor(std::move(rowFor)),
      m_connections(connections)
{
}

void CloudStatsUpdater::updateCloudStats(const QList<QVariantMap> &records)
{
    // A QMap keeps the accounts in sorted order, so the requests go out in that order.
    QMap<QString, QList<QVariantMap>> perAccount;
    for (const QVariantMap &record : records) {
        const QString account = SameAccount::of(record);
        if (CloudStats::isCloud(record) && !account.isEmpty())
            perAccount[account].append(record);
    }
    for (auto account = perAccount.cbegin(); account != perAccount.cend(); ++account)
        request(account.key(), account.value());
}

void CloudStatsUpdater::request(const QString &account, const QList<QVariantMap> &records)
{
    // records is never empty, because perAccount only holds lists that received a record. The
    // connection and the stats kind are taken from the first record of the group.
    const std::optional<QVariantMap> connection = CloudStats::connectionForAccount(records.first(), m_connections);
    if (!connection) {
        FW_LOG_INFO(QStringLiteral("Did not find connection for %1").arg(account));
        return;
    }
    Request request{CloudStats::statsOf(records.first()), *connection, {}, {}};
    for (const QVariantMap &record : records) {
        const QString name = CloudStats::fileName(record);
        request.names.append(name);
        // When two records share a file name, the later identifier wins, so only that record gets
        // the counts.
        request.identifiers.insert(name, record.value(UploadStrings::identifier).toString());
    }
    if (m_running.contains(account)) {
        // This replaces any request already waiting for the account.
        m_waiting.insert(account, request);
        return;
    }
    start(account, request);
}

void CloudStatsUpdater::start(const QString &account, const Request &request)
{
    m_running.insert(account);
    CloudStats::fetch(
        [ask = request.stats.files, connection = request.connection, names = request.names] {
            return ask(connection, names);
        },
        [this, account, request](const DownloadStats::Reply &stats) { received(account, request, stats); }, this);
}

// Rows are looked up now: the list may have been built anew meanwhile. The caches take the numbers either way.
void CloudStatsUpdater::received(const QString &account, const Request &request, const DownloadStats::Reply &stats)
{
    // The account is cleared first, even on an error, so the waiting request below can start.
    m_running.remove(account);
    if (stats.error) {
        const Error &error = *stats.error;
        FW_LOG_ERROR(QStringLiteral("Stats: Received error: %1 (%2 %3)")
                         .arg(error.description, error.domain)
                         .arg(error.code));
    } else {
        HistoryStore &store = HistoryStore::sharedInstance();
        for (auto entry = stats.reply.constBegin(); entry != stats.reply.constEnd(); ++entry) {
            // Reply keys are file names. A name that was not asked for gives an empty identifier
            // and is skipped, as is an entry whose counts cannot be read.
            const QString identifier = request.identifiers.value(entry.key());
            const std::optional<CloudStats::Counts> counts = CloudStats::counts(entry.value());
            if (identifier.isEmpty() || !counts)
                continue;
            if (QVRecentUploadsViewController *row = m_rowFor(identifier))
                row->setUpUsageLabelsWithDownloads(counts->requests, counts->bytes);
            store.setBytesCache(counts->bytes, identifier);
            store.setRequestsCache(counts->requests, identifier);
        }
    }
    // take() removes the waiting request, and start() marks the account as running again.
    if (m_waiting.contains(account))
        start(account, m_waiting.take(account));
}
