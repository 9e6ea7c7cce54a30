#pragma once

#include "upload/contract/DownloadStats.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class ConnectionStore;
class QVRecentUploadsViewController;

// Fresh download statistics for the popover's Ferrywing Cloud rows: one request per account, written into the rows
// shown when the answer comes and into the history's caches. An account has one request out at a time; rows shown
// meanwhile are asked for once it has ended, so a slow service does not pile up requests with every opening.
class CloudStatsUpdater : public QObject
{
    Q_OBJECT
public:
    // The row shown now for a history upload, by its identifier; null when none is.
    using RowLookup = std::function<QVRecentUploadsViewController *(const QString &identifier)>;

    CloudStatsUpdater(RowLookup rowFor, const ConnectionStore &connections, QObject *parent = nullptr);

    // The records of the history rows just shown, in list order.
    void updateCloudStats(const QList<QVariantMap> &records);

private:
    struct Request
    {
        DownloadStats stats;
        QVariantMap connection;
        QStringList names;
        QHash<QString, QString> identifiers;  // file name to identifier
    };

    void request(const QString &account, const QList<QVariantMap> &records);
    void start(const QString &account, const Request &request);
    void received(const QString &account, const Request &request, const DownloadStats::Reply &stats);

    RowLookup m_rowFor;
    const ConnectionStore &m_connections;
    QSet<QString> m_running;
    QHash<QString, Request> m_waiting;
};
