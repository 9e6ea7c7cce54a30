/*
 * Helpers for download statistics. The registry's descriptor for the record's upload type decides
 * whether the service counts downloads and supplies the call that asks for them. A connection is
 * found for the record, and fetch runs the call off the main thread.
 */
#include "menubar/history/CloudStats.h"

#include "core/CoreStrings.h"
#include "core/connections/ConnectionStore.h"
#include "platform/base/Dispatch.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/SameAccount.h"
#include "upload/landing/LandingPageBuilder.h"
#include "upload/UploadStrings.h"

#include <QJsonObject>
#include <QPointer>

bool CloudStats::isCloud(const QVariantMap &record)
{
    // A record counts as cloud when its descriptor has a file-statistics call.
    return bool(statsOf(record).file);
}

DownloadStats CloudStats::statsOf(const QVariantMap &record)
{
    return ConnectorRegistry::shared().descriptor(record.value(UploadStrings::uploadType).toString()).downloadStats;
}

QString CloudStats::fileName(const QVariantMap &record)
{
    const QString uploadedTo = record.value(UploadStrings::uploadedTo).toString();
    const QString folder = record.value(CoreStrings::landingPageFolder).toString();
    // Example: folder "pages" and uploadedTo "a.png" give "pages/a.png"; an empty folder gives
    // "a.png".
    return folder.isEmpty() ? uploadedTo : folder + QLatin1Char('/') + uploadedTo;
}

std::optional<QVariantMap> CloudStats::connectionForAccount(const QVariantMap &record, const ConnectionStore &store)
{
    const QString key = SameAccount::connectionKey(record, store);
    // An empty key and an empty stored map both give nullopt.
    const QVariantMap stored = key.isEmpty() ? QVariantMap() : store.getConnectionWithKey(key);
    return stored.isEmpty() ? std::nullopt : std::optional(stored);
}

std::optional<QVariantMap> CloudStats::connectionFor(const QVariantMap &record, const ConnectionStore &store)
{
    const QVariantMap own = store.getConnectionWithKey(record.value(UploadStrings::connection).toString());
    if (!own.isEmpty())
        return own;
    return connectionForAccount(record, store);
}

std::optional<CloudStats::Counts> CloudStats::counts(const QJsonValue &entry)
{
    // An answer without the two numbers, such as the service's error for one file, is no count of zero.
    const QJsonValue requests = entry.toObject().value(QStringLiteral("requests"));
    const QJsonValue bytes = entry.toObject().value(QStringLiteral("bytes"));
    // A value missing from the object, or any entry that is not an object, is undefined rather
    // than a double, so both give nullopt.
    if (!requests.isDouble() || !bytes.isDouble())
        return std::nullopt;
    return Counts{requests.toInteger(), bytes.toInteger()};
}

QString CloudStats::trafficText(qint64 bytes)
{
    return bytes == 0 ? QStringLiteral("0 KB") : LandingPageBuilder::byteCount(bytes);
}

void CloudStats::fetch(Call call, Done done, QObject *context)
{
    // The call blocks, so it runs on a low-priority worker, and only its reply goes back. The
    // context is held in a QPointer and checked on the main thread, so a destroyed receiver gets
    // no callback.
    Dispatch::global(Dispatch::Priority::Low,
                     [call = std::move(call), done = std::move(done), context = QPointer(context)]() mutable {
        const DownloadStats::Reply stats = call();
        Dispatch::main([stats, done = std::move(done), context] {
            if (context)
                done(stats);
        });
    });
}
