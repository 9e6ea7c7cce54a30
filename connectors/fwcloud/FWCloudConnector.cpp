/*
 * Describes the Ferrywing Cloud connection type to the app: its keychain accounts, account fields,
 * sign-in page, refused export and transport factory. Download statistics are fetched through a
 * short-lived QVFWCloudManager built from the connection record. The reply for several files
 * arrives keyed by full storage key and is re-keyed by file name before it is returned; the
 * single-file reply is returned as the manager gives it.
 */
#include "connectors/fwcloud/FWCloudConnector.h"

#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/fwcloud/QVFWCloudManager.h"
#include "connectors/fwcloud/QVFWCloudTransport.h"
#include "connectors/fwcloud/QVSettings_ServerCloudViewController.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"

namespace {

using Ask = std::function<DownloadStats::Reply(QVFWCloudManager &cloud)>;

// The manager lives only for this call. When none can be built, the result is an empty reply with
// a cloud-domain error of code 0.
DownloadStats::Reply askCloud(const QVariantMap &connection, const Ask &ask)
{
    // Statistics change nothing stored.
    std::optional<QVFWCloudManager> cloud = QVFWCloudManager::initWithConnection(connection, nullptr);
    if (!cloud)
        return {{}, Error{QVFWCloudManager::cloudErrorDomain, 0, QStringLiteral("no connection")}};
    // The ask runs synchronously while the manager is alive, so lambdas that capture the names by
    // reference are still valid here.
    return ask(*cloud);
}

// The service answers by the files' keys, the history knows them by name.
DownloadStats::Reply byName(const QVFWCloudManager &cloud, DownloadStats::Reply stats)
{
    QJsonObject named;
    // Keys outside the account's prefix are dropped; for example, with prefix "u/7/" the key
    // "u/7/a.png" becomes "a.png".
    for (auto entry = stats.reply.constBegin(); entry != stats.reply.constEnd(); ++entry) {
        if (entry.key().startsWith(cloud.s3_path()))
            named.insert(entry.key().mid(cloud.s3_path().size()), entry.value());
    }
    // Only the reply is replaced; any error in the statistics is kept.
    stats.reply = named;
    return stats;
}

}

ConnectorDescriptor FWCloudConnector::descriptor()
{
    return {
        .type = FWCloudFields::type,
        .addItem = {0, QStringLiteral("Ferrywing Cloud"), QStringLiteral("ferrywingCloudButton"),
                    QStringLiteral("Create Ferrywing Cloud connection")},
        .signInAccounts =
            [](const QString &key) {
                // Each connection owns two keychain entries, the secret key and the session token,
                // so both are listed under one key.
                return QStringList{ConnectionKeychain::account(key, secretKeyKind),
                                   ConnectionKeychain::account(key, sessionTokenKind)};
            },
        .productCloud = true,
        .recordKeys = {FWCloudFields::uploadEmail},
        .account = {.uploadKey = FWCloudFields::uploadEmail, .connectionField = FWCloudFields::email},
        .deleteTitle = QStringLiteral("Delete from Ferrywing Cloud"),
        .reportsDeletes = true,
        .smallImage = QStringLiteral("menu"),
        .bigImage = QStringLiteral("Ferrywing-Logo"),
        .badgeLabel = QStringLiteral("FW"),
        .badgeColour = QColor(0x5e, 0x35, 0xb1),
        .downloadStats = {.file =
                              [](const QVariantMap &connection, const QString &name) {
                                  return askCloud(connection,
                                                  [&name](QVFWCloudManager &cloud) { return cloud.statsFor(name); });
                              },
                          .files =
                              [](const QVariantMap &connection, const QStringList &names) {
                                  return askCloud(connection, [&names](QVFWCloudManager &cloud) {
                                      // Only the multi-file reply needs re-keying.
                                      return byName(cloud, cloud.multipleStatsFor(names));
                                  });
                              }},
        // The sign-in writes what the check reads into the record.
        .form = {.page = QStringLiteral("cloudPanel"),
                 .fields = {{.kind = ConnectorForm::Field::Kind::Headline,
                             .name = QStringLiteral("cloudHeadline"),
                             .label = QStringLiteral("Ferrywing Cloud")}},
                 .checks = {{.filled = {FWCloudFields::token, FWCloudFields::email},
                             .title = ConnectorForm::credentialsMissing,
                             .message = QStringLiteral("Please enter all required information for Ferrywing Cloud."),
                             .onRecord = true}},
                 .signInPage =
                     [](ConnectionStore &connections) {
                         // The lambda keeps no pointer, so whoever calls it owns the returned
                         // page.
                         return new QVSettings_ServerCloudViewController(connections);
                     }},
        .exportFile =
            {
                .refusalTitle = QStringLiteral("Ferrywing Cloud connections cannot be exported."),
                .refusalMessage = QStringLiteral(
                    "Ferrywing Cloud API tokens are not meant to be shared between computers. Please just log in to "
                    "Ferrywing Cloud on the computer that you would like to use Ferrywing Cloud with."),
            },
        .transport = [] { return std::make_shared<QVFWCloudTransport>(); },
    };
}
