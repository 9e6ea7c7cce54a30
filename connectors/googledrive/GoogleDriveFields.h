#pragma once

#include <QString>

// The Google Drive connection type; its sign-in keeps what it needs in the keychain, not in the record.
namespace GoogleDriveFields {
inline const QString type = QStringLiteral("drive");
}
