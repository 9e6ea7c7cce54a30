#pragma once

#include "core/Setting.h"

// Azure Blob Storage's settings, read through SecureDefaults.
namespace AzureSettings {

// Plain; the host suffix of the Azure public cloud's Blob service, or a "suffix:port" in tests
inline const Setting<QString> azureBlobHostSuffix{.key = QStringLiteral("azureBlobHostSuffix"),
                                                  .store = SettingStore::plain,
                                                  .defaultValue = QStringLiteral("blob.core.windows.net")};

}
