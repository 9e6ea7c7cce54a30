#pragma once

#include <QString>

// The Azure Blob Storage connection type and the fields of its records.
namespace AzureFields {
inline const QString type = QStringLiteral("azure");

inline const QString storageAccount = QStringLiteral("azure_storageAccount");
inline const QString container = QStringLiteral("azure_container");
}
