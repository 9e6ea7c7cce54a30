#pragma once

#include "core/Setting.h"

#include <QDateTime>

// The settings of the storage services. Encrypted unless marked plain; an unset or unreadable setting reads as the
// default given here. The service addresses default to the services' own, so tests can point them at loopback.
namespace ConnectorSettings {

// Plain; the host suffix of the Azure public cloud's Blob service, or a "suffix:port" in tests
inline const Setting<QString> azureBlobHostSuffix{.key = QStringLiteral("azureBlobHostSuffix"),
                                                  .store = SettingStore::plain,
                                                  .defaultValue = QStringLiteral("blob.core.windows.net")};

// Plain; Ferrywing Cloud's API host ("host:port" in tests), the domain of the S3 endpoints that hold its files,
// and its web site
inline const Setting<QString> fwcloudApiHost{.key = QStringLiteral("fwcloudApiHost"),
                                             .store = SettingStore::plain,
                                             .defaultValue = QStringLiteral("cloud.ferrywing.net")};
inline const Setting<QString> fwcloudS3Domain{.key = QStringLiteral("fwcloudS3Domain"),
                                              .store = SettingStore::plain,
                                              .defaultValue = QStringLiteral("amazonaws.com")};
inline const Setting<QString> fwcloudSiteRoot{.key = QStringLiteral("fwcloudSiteRoot"),
                                              .store = SettingStore::plain,
                                              .defaultValue = QStringLiteral("https://cloud.ferrywing.net/")};

// Plain; deletes from Ferrywing Cloud's web page no longer ask first
inline const Setting<bool> suppressFWCloudDeletionAlert{.key = QStringLiteral("suppressFWCloudDeletionAlert"),
                                                        .store = SettingStore::plain};

// Plain; Google's sign-in, its Drive hosts for files and for upload sessions, and the program's OAuth client
// registration, empty until it is filled in
inline const Setting<QString> googleOAuthAuthorizeUrl{
    .key = QStringLiteral("googleOAuthAuthorizeURL"),
    .store = SettingStore::plain,
    .defaultValue = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
inline const Setting<QString> googleOAuthTokenUrl{.key = QStringLiteral("googleOAuthTokenURL"),
                                                  .store = SettingStore::plain,
                                                  .defaultValue = QStringLiteral("https://oauth2.googleapis.com/token")};
inline const Setting<QString> googleDriveApiHost{.key = QStringLiteral("googleDriveApiHost"),
                                                 .store = SettingStore::plain,
                                                 .defaultValue = QStringLiteral("https://www.googleapis.com")};
inline const Setting<QString> googleDriveUploadHost{.key = QStringLiteral("googleDriveUploadHost"),
                                                    .store = SettingStore::plain,
                                                    .defaultValue = QStringLiteral("https://www.googleapis.com")};
inline const Setting<QString> googleOAuthClientId{.key = QStringLiteral("googleOAuthClientID"),
                                                  .store = SettingStore::plain};
inline const Setting<QString> googleOAuthClientSecret{.key = QStringLiteral("googleOAuthClientSecret"),
                                                      .store = SettingStore::plain};

// Plain; the authentication endpoints of Cloud Files' two regions
inline const Setting<QString> rackspaceAuthUrlUS{
    .key = QStringLiteral("rackspaceAuthURLUS"),
    .store = SettingStore::plain,
    .defaultValue = QStringLiteral("https://identity.api.rackspacecloud.com/v1.0")};
inline const Setting<QString> rackspaceAuthUrlUK{
    .key = QStringLiteral("rackspaceAuthURLUK"),
    .store = SettingStore::plain,
    .defaultValue = QStringLiteral("https://lon.identity.api.rackspacecloud.com/v1.0")};

// Plain; the service of access-restricted links
inline const Setting<QString> safeServiceAddress{.key = QStringLiteral("safeServiceAddress"),
                                                 .store = SettingStore::plain,
                                                 .defaultValue = QStringLiteral("https://safe.ferrywing.net")};

// Plain; YES accepts any SSH host key, known or not. Nothing writes it.
inline const Setting<bool> disableSSHHostKeyValidation{.key = QStringLiteral("disableSSHHostKeyValidation"),
                                                       .store = SettingStore::plain};

// The small-file upload ticket B2 gave for an account's bucket, and when it was given
inline Setting<QString> b2UploadUrl(const QString &accountId, const QString &bucketId)
{
    return {.key = QStringLiteral("b2-uploadUrl-%1-%2").arg(accountId, bucketId)};
}
inline Setting<QString> b2AuthToken(const QString &accountId, const QString &bucketId)
{
    return {.key = QStringLiteral("b2-authToken-%1-%2").arg(accountId, bucketId)};
}
inline Setting<QDateTime> b2Timestamp(const QString &accountId, const QString &bucketId)
{
    return {.key = QStringLiteral("b2-timestamp-%1-%2").arg(accountId, bucketId)};
}

}
