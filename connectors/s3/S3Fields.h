#pragma once

#include <QString>

// The types of Amazon S3 and S3-compatible connections and the fields of their records. The region a bucket's
// answer names is in core/connections/ConnectionFields.h: the settings write it when the S3 client reports it.
namespace S3Fields {
inline const QString amazonType = QStringLiteral("s3");
inline const QString compatibleType = QStringLiteral("customs3");

inline const QString bucket = QStringLiteral("s3_bucket");
inline const QString accessKey = QStringLiteral("s3_access_key");
inline const QString alias = QStringLiteral("s3_alias");
inline const QString ssl = QStringLiteral("s3_ssl");
inline const QString reducedRedundancy = QStringLiteral("s3_reducedRedundancy");
inline const QString pathStyle = QStringLiteral("s3_pathStyle");
inline const QString server = QStringLiteral("customs3_server");
inline const QString signatureV2 = QStringLiteral("s3_v2");
}
