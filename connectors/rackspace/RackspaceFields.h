#pragma once

#include <QString>

// The Rackspace Cloud Files connection type and the fields of its records.
namespace RackspaceFields {
inline const QString type = QStringLiteral("rackspace");

inline const QString container = QStringLiteral("rackspace_container");
inline const QString username = QStringLiteral("rackspace_username");
inline const QString alias = QStringLiteral("rackspace_alias");
inline const QString region = QStringLiteral("rackspace_region");
inline const QString ssl = QStringLiteral("rackspace_ssl");
}
