#pragma once

#include "core/Setting.h"

// The settings only the preference panes and the interface read; those of the upload engine and the capture are
// in upload/UploadSettings.h and capture/CaptureSettings.h. Encrypted unless marked plain; an unset or unreadable
// setting reads as the default given here.
namespace PaneSettings {

// The general pane's two switches that nothing else reads
inline const Setting<bool> filenames{.key = QStringLiteral("filenames")};
inline const Setting<bool> monochrome{.key = QStringLiteral("monochrome")};
// Plain; YES when the tips switch is off: the popover then shows no tips
inline const Setting<bool> disableHelp{.key = QStringLiteral("disableHelp"), .store = SettingStore::plain};

// Plain; the drop zone shown while files are dragged, its size (0 small, 1 large) and position (0 to 8; a
// larger one makes a horizontal zone at the place of 0)
inline const Setting<bool> zone{.key = QStringLiteral("zone"), .store = SettingStore::plain};
inline const Setting<qint64> zoneSize{.key = QStringLiteral("zoneSize"), .store = SettingStore::plain, .range = {0, 1}};
inline const Setting<qint64> zonePosition{.key = QStringLiteral("zonePosition"), .store = SettingStore::plain};

}
