#pragma once

#include "core/Setting.h"

#include <QVariantMap>

// The settings the core owns. Encrypted unless marked plain; an unset setting reads as the default given here.
namespace CoreSettings {

// The connection store: connection key → connection record, and the key of the active one
inline const Setting<QVariantMap> connections{.key = QStringLiteral("connections")};
inline const Setting<QString> activeConnection{.key = QStringLiteral("activeConnection")};

// First-start markers; nothing reads "CIWindowSeen", it is only set with "welcomeWindowSeen"
inline const Setting<bool> welcomeWindowSeen{.key = QStringLiteral("welcomeWindowSeen")};
inline const Setting<bool> ciWindowSeen{.key = QStringLiteral("CIWindowSeen")};
inline const Setting<bool> multipleConnectionsImport{.key = QStringLiteral("multipleConnectionsImport")};
inline const Setting<bool> oldHistoryImport{.key = QStringLiteral("oldHistoryImport")};

// Skips the landing page for the files of the current drop; reset once the queue runs empty
inline const Setting<bool> omitLandingPage{.key = QStringLiteral("omitLandingPage")};
// YES switches user notifications off after uploads, deletes and syncs
inline const Setting<bool> notifications{.key = QStringLiteral("notifications")};
// Plain; when YES the drop targets ignore the Alt key. Nothing writes it.
inline const Setting<bool> alwaysIgnoreAltWhenDragging{.key = QStringLiteral("alwaysIgnoreAltWhenDragging"),
                                                       .store = SettingStore::plain};

}
