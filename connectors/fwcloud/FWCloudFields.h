#pragma once

#include <QString>

// The Ferrywing Cloud connection type, the fields its sign-in writes into a record, and the key its uploads' records
// name their account by.
namespace FWCloudFields {
inline const QString type = QStringLiteral("fwcloud");

inline const QString token = QStringLiteral("token");
inline const QString email = QStringLiteral("email");

// The account's e-mail address in an upload's record
inline const QString uploadEmail = QStringLiteral("fwcEmail");
}
