#pragma once

#include "core/Setting.h"

// The plain settings of the menu-bar interface; an unset setting reads as the default given here.
namespace MenubarSettings {

// How often the popover was opened; every few times it shows a tip
inline const Setting<qint64> popupShows{.key = QStringLiteral("popupShows"), .store = SettingStore::plain};
// Deleting a history entry from its server no longer asks first
inline const Setting<bool> suppressDeletionAlert{.key = QStringLiteral("suppressDeletionAlert"),
                                                 .store = SettingStore::plain};

}
