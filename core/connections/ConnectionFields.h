#pragma once

#include <QString>

// The names of a connection record that more than one service or a layer outside the services reads. The fields every
// record shares ("key", "name", "created", "uploadMethod") are in core/CoreStrings.h; a service's own type and fields
// are in its folder under connectors/.
namespace ConnectionFields {

// The name a connection is created with, until it is named after what it reaches
inline const QString newConnectionName = QStringLiteral("New Connection");

namespace Type {
// SSH's: the type of a record that names none, which the core reads as SSH's
inline const QString scp = QStringLiteral("scp");
}

namespace Field {
// The connection's global shortcut, which the core binds and the menu bar shows
inline const QString shortcutData = QStringLiteral("shortcutData");

// The key files the editor's key-file controls choose and export files carry
inline const QString publicKeyBookmark = QStringLiteral("publicKeyBookmark");
inline const QString privateKeyBookmark = QStringLiteral("privateKeyBookmark");

// The region an S3 bucket's answer names, which the settings write when the S3 client reports it
// (connectors/s3api/S3Events.h)
inline const QString s3Region = QStringLiteral("s3_region");
}

}
