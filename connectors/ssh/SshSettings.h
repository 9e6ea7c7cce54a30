#pragma once

#include "core/Setting.h"

// SSH's settings, read through SecureDefaults.
namespace SshSettings {

// Plain; YES accepts any SSH host key, known or not. Nothing writes it.
inline const Setting<bool> disableSSHHostKeyValidation{.key = QStringLiteral("disableSSHHostKeyValidation"),
                                                       .store = SettingStore::plain};

}
