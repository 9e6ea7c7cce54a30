#pragma once

#include <QString>

// Names and texts of the settings interface: connection fields and types, keychain accounts, alert texts.
// The fields every record shares ("key", "name", "created", "uploadMethod") are in core/CoreStrings.h.
namespace SettingsStrings {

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

// Connection record fields
namespace Field {
inline const QString shortcutData = QStringLiteral("shortcutData");
inline const QString hostname = QStringLiteral("hostname");
inline const QString username = QStringLiteral("username");
inline const QString keyPath = QStringLiteral("keyPath");
inline const QString savePath = QStringLiteral("savePath");
inline const QString url = QStringLiteral("url");
inline const QString publicKeyBookmark = QStringLiteral("publicKeyBookmark");
inline const QString privateKeyBookmark = QStringLiteral("privateKeyBookmark");
inline const QString s3Bucket = QStringLiteral("s3_bucket");
inline const QString s3AccessKey = QStringLiteral("s3_access_key");
inline const QString s3Alias = QStringLiteral("s3_alias");
inline const QString s3Ssl = QStringLiteral("s3_ssl");
inline const QString s3ReducedRedundancy = QStringLiteral("s3_reducedRedundancy");
inline const QString s3PathStyle = QStringLiteral("s3_pathStyle");
inline const QString s3Region = QStringLiteral("s3_region");
inline const QString customS3Server = QStringLiteral("customs3_server");
inline const QString s3V2 = QStringLiteral("s3_v2");
inline const QString rackspaceContainer = QStringLiteral("rackspace_container");
inline const QString rackspaceUsername = QStringLiteral("rackspace_username");
inline const QString rackspaceAlias = QStringLiteral("rackspace_alias");
inline const QString rackspaceRegion = QStringLiteral("rackspace_region");
inline const QString rackspaceSsl = QStringLiteral("rackspace_ssl");
inline const QString b2AccountId = QStringLiteral("b2_accountId");
inline const QString b2BucketId = QStringLiteral("b2_bucketId");
inline const QString b2BucketName = QStringLiteral("b2_bucketName");
inline const QString b2Alias = QStringLiteral("b2_alias");
inline const QString azureStorageAccount = QStringLiteral("azure_storageAccount");
inline const QString azureContainer = QStringLiteral("azure_container");
// Written by the product-cloud sign-in; the editor's checks read them
inline const QString token = QStringLiteral("token");
inline const QString email = QStringLiteral("email");
}

// Keychain items of connection secrets: service, and the kinds that end the account "connection-<key>-<kind>"
namespace Secret {
inline const QString service = QStringLiteral("Ferrywing");
inline const QString accountFormat = QStringLiteral("connection-%1-%2");
inline const QString scp = QStringLiteral("scp");
inline const QString s3 = QStringLiteral("s3");
inline const QString rackspace = QStringLiteral("rackspace");
inline const QString azure = QStringLiteral("azure");
inline const QString b2 = QStringLiteral("b2");
inline const QString fwcloudSecretKey = QStringLiteral("fwcloud-secret-key");
inline const QString fwcloudSessionToken = QStringLiteral("fwcloud-session-token");
// The Google Drive sign-in: account "Ferrywing: Google Drive - <key>" under the same service
inline const QString googleDrivePrefix = QStringLiteral("Ferrywing: Google Drive - ");
}

// Alerts of the connection checks and of keychain failures
namespace Text {
inline const QString credentialsMissing = QStringLiteral("Required credentials are missing.");
inline const QString scpMissing = QStringLiteral("Please enter all required information for SCP over SSH.");
inline const QString azureMissing = QStringLiteral("Please enter all required information for Azure Blob Storage.");
inline const QString s3Missing = QStringLiteral("Please enter all required information for Amazon S3.");
inline const QString connectionMissing = QStringLiteral("Please enter all required information for this connection.");
inline const QString rackspaceMissing =
    QStringLiteral("Please enter all required information for Rackspace Cloud Files.");
inline const QString fwcloudMissing = QStringLiteral("Please enter all required information for Ferrywing Cloud.");
inline const QString sasFormatTitle = QStringLiteral("The SAS Token is not in the correct format.");
inline const QString sasFormatMessage = QStringLiteral("Please use a SAS Token starting with ?, no SAS Service URL.");
inline const QString storageAccountFormatTitle = QStringLiteral("The Storage Account is not in the correct format.");
inline const QString storageAccountFormatMessage =
    QStringLiteral("Please enter the Storage Account without any scheme, e.g. https://");

inline const QString keychainWriteFailed = QStringLiteral("Unable to store the connection's secret in the keychain.");
inline const QString keychainDeleteFailed =
    QStringLiteral("Unable to remove the connection's secrets from the keychain.");
inline const QString keychainReadFailed = QStringLiteral("Unable to read the connection's secret from the keychain.");
}

}
