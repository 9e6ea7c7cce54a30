#pragma once

#include "core/Setting.h"

// Ferrywing Cloud's settings, read through SecureDefaults.
namespace FWCloudSettings {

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

}
