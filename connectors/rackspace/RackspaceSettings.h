#pragma once

#include "core/Setting.h"

// Rackspace Cloud Files' settings, read through SecureDefaults.
namespace RackspaceSettings {

// Plain; the authentication endpoints of Cloud Files' two regions
inline const Setting<QString> rackspaceAuthUrlUS{.key = QStringLiteral("rackspaceAuthURLUS"),
                                                 .store = SettingStore::plain,
                                                 .defaultValue =
                                                     QStringLiteral("https://identity.api.rackspacecloud.com/v1.0")};
inline const Setting<QString> rackspaceAuthUrlUK{
    .key = QStringLiteral("rackspaceAuthURLUK"),
    .store = SettingStore::plain,
    .defaultValue = QStringLiteral("https://lon.identity.api.rackspacecloud.com/v1.0")};

}
