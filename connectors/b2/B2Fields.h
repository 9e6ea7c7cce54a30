#pragma once

#include <QString>

// The Backblaze B2 connection type and the fields of its records.
namespace B2Fields {
inline const QString type = QStringLiteral("b2");

inline const QString accountId = QStringLiteral("b2_accountId");
inline const QString bucketId = QStringLiteral("b2_bucketId");
inline const QString bucketName = QStringLiteral("b2_bucketName");
inline const QString alias = QStringLiteral("b2_alias");
}
