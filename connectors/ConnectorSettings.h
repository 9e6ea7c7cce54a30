#pragma once

#include "core/Setting.h"

// The settings of what serves every service; each service declares its own in its folder. Encrypted unless marked
// plain; an unset or unreadable setting reads as the default given here. The service addresses default to the
// services' own, so tests can point them at loopback.
namespace ConnectorSettings {

// Plain; the service of access-restricted links
inline const Setting<QString> safeServiceAddress{.key = QStringLiteral("safeServiceAddress"),
                                                 .store = SettingStore::plain,
                                                 .defaultValue = QStringLiteral("https://safe.ferrywing.net")};
}
