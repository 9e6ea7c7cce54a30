#pragma once

#include <QString>

// The names in a connection record that depend on its type, and the type values themselves. The fields every
// record shares ("key", "name", "created", "uploadMethod") are in core/CoreStrings.h.
namespace ConnectionFields {

// The name a connection is created with, until it is named after what it reaches
inline const QString newConnectionName = QStringLiteral("New Connection");

// Connection types, the values of "uploadMethod"
namespace Type {
inline const QString scp = QStringLiteral("scp");
inline const QString fwcloud = QStringLiteral("fwcloud");
inline const QString azure = QStringLiteral("azure");
inline const QString s3 = QStringLiteral("s3");
inline const QString customS3 = QStringLiteral("customs3");
inline const QString rackspace = QStringLiteral("rackspace");
inline const QString drive = QStringLiteral("drive");
inline const QString b2 = QStringLiteral("b2");
}

namespace Field {
inline const QString shortcutData = QStringLiteral("shortcutData");

// SCP
inline const QString hostname = QStringLiteral("hostname");
inline const QString username = QStringLiteral("username");
inline const QString keyPath = QStringLiteral("keyPath");
inline const QString savePath = QStringLiteral("savePath");
inline const QString url = QStringLiteral("url");
inline const QString publicKeyBookmark = QStringLiteral("publicKeyBookmark");
inline const QString privateKeyBookmark = QStringLiteral("privateKeyBookmark");

// Amazon S3 and S3-compatible servers
inline const QString s3Bucket = QStringLiteral("s3_bucket");
inline const QString s3AccessKey = QStringLiteral("s3_access_key");
inline const QString s3Alias = QStringLiteral("s3_alias");
inline const QString s3Ssl = QStringLiteral("s3_ssl");
inline const QString s3ReducedRedundancy = QStringLiteral("s3_reducedRedundancy");
inline const QString s3PathStyle = QStringLiteral("s3_pathStyle");
inline const QString s3Region = QStringLiteral("s3_region");
inline const QString customS3Server = QStringLiteral("customs3_server");
inline const QString s3V2 = QStringLiteral("s3_v2");

// Rackspace Cloud Files
inline const QString rackspaceContainer = QStringLiteral("rackspace_container");
inline const QString rackspaceUsername = QStringLiteral("rackspace_username");
inline const QString rackspaceAlias = QStringLiteral("rackspace_alias");
inline const QString rackspaceRegion = QStringLiteral("rackspace_region");
inline const QString rackspaceSsl = QStringLiteral("rackspace_ssl");

// Backblaze B2
inline const QString b2AccountId = QStringLiteral("b2_accountId");
inline const QString b2BucketId = QStringLiteral("b2_bucketId");
inline const QString b2BucketName = QStringLiteral("b2_bucketName");
inline const QString b2Alias = QStringLiteral("b2_alias");

// Azure Blob Storage
inline const QString azureStorageAccount = QStringLiteral("azure_storageAccount");
inline const QString azureContainer = QStringLiteral("azure_container");

// Written by the product-cloud sign-in
inline const QString token = QStringLiteral("token");
inline const QString email = QStringLiteral("email");
}

}
