#pragma once

#include <QString>

// The fields of an SSH connection's record. Its type, "scp", is in core/connections/ConnectionFields.h: the core
// reads a record without one as SSH's.
namespace SshFields {
inline const QString hostname = QStringLiteral("hostname");
inline const QString username = QStringLiteral("username");
inline const QString keyPath = QStringLiteral("keyPath");
inline const QString savePath = QStringLiteral("savePath");
inline const QString url = QStringLiteral("url");
}
