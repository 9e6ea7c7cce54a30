#pragma once

#include "core/Setting.h"

// The settings of history sync. Encrypted unless marked plain; an unset or unreadable setting reads as the
// default given here. Whether user notifications are shown is CoreSettings::notifications.
namespace SyncSettings {

// The marker of the last pulled change
inline const Setting<QString> syncLatest{.key = QStringLiteral("sync_latest")};
// Seconds between pulls; the pane offers 30, 60, 300, 900 and 1800
inline const Setting<qint64> syncInterval{.key = QStringLiteral("sync_interval"), .defaultValue = 60, .range = {1}};

// Plain sync options and the service's version marker of the landing-page template last sent or received
inline const Setting<bool> isPreviewImagesSynced{.key = QStringLiteral("isPreviewImagesSynced"),
                                                 .store = SettingStore::plain};
inline const Setting<bool> isLandingPageSynced{.key = QStringLiteral("isLandingPageSynced"),
                                               .store = SettingStore::plain};
inline const Setting<QString> latestLandingPageVersion{.key = QStringLiteral("latestLandingPageVersion"),
                                                       .store = SettingStore::plain};

// Plain; the service and its client credentials default to the product's, so tests reach their own service
inline const Setting<QString> syncServiceAddress{.key = QStringLiteral("syncServiceAddress"),
                                                 .store = SettingStore::plain,
                                                 .defaultValue = QStringLiteral("https://sync.ferrywing.quorvo.net")};
inline const Setting<QString> syncClientId{.key = QStringLiteral("syncClientId"),
                                           .store = SettingStore::plain,
                                           .defaultValue = QStringLiteral("5c0e8a41d97f2b36e0a4")};
inline const Setting<QString> syncClientSecret{.key = QStringLiteral("syncClientSecret"),
                                               .store = SettingStore::plain,
                                               .defaultValue =
                                                   QStringLiteral("9e27b4c1f08d35a6c2e17f4b90d8a3e56f1c42b7")};

}
