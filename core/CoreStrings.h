#pragma once

#include <QString>

// Names shared across the program: notification names, settings keys and stored file names.
namespace CoreStrings {
inline const QString uploadStart = QStringLiteral("uploadStart");
}
