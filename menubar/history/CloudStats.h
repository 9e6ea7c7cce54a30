#pragma once

#include "upload/contract/DownloadStats.h"

#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class ConnectionStore;
class QObject;

// Download statistics of uploads to a service that counts them (Ferrywing Cloud), as the popover's rows and the
// history's "Stats" submenu show them: the name the service counts a file by, the connection that may ask for it,
// and the request itself.
class CloudStats
{
public:
    struct Counts
    {
        qint64 requests = 0;  // downloads
        qint64 bytes = 0;  // traffic
    };
    using Call = std::function<DownloadStats::Reply()>;
    using Done = std::function<void(const DownloadStats::Reply &stats)>;

    // Whether the record's service counts its downloads.
    static bool isCloud(const QVariantMap &record);
    static DownloadStats statsOf(const QVariantMap &record);
    // The file's name under the account's prefix; with a landing page, the page's folder comes first.
    static QString fileName(const QVariantMap &record);
    // The first connection, in key order, signed in to the account of the record's upload.
    static std::optional<QVariantMap> connectionForAccount(const QVariantMap &record, const ConnectionStore &store);
    // The record's own connection, else one signed in to its account.
    static std::optional<QVariantMap> connectionFor(const QVariantMap &record, const ConnectionStore &store);
    // One file's entry of a statistics reply; nullopt when it is not an object.
    static std::optional<Counts> counts(const QJsonValue &entry);
    // The traffic in units of 1024 bytes; "0 KB" for none.
    static QString trafficText(qint64 bytes);
    // Runs the blocking call on a worker; done gets its answer on the main thread, unless context is gone by then.
    static void fetch(Call call, Done done, QObject *context);
};
