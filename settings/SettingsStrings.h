#pragma once

#include "core/ConnectionFields.h"

#include <QString>

// Names and texts of the settings interface: alert texts, notifications, window and editor texts. The connection
// record's fields and types are in core/ConnectionFields.h, its keychain items in core/ConnectionKeychain.h.
namespace SettingsStrings {

inline const QString newConnectionName = QStringLiteral("New Connection");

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

// Notifications inside the settings interface
namespace Notification {
inline const QString openSheetAfterCreatedConnection = QStringLiteral("openSheetAfterCreatedConnection");
inline const QString endTestConnection = QStringLiteral("endTestConnection");
inline const QString updateS3RegionForCurrentConnection = QStringLiteral("updateS3RegionForCurrentConnection");
inline const QString closeLandingPagePreviewPopover = QStringLiteral("closeLandingPagePreviewPopover");
inline const QString connection = QStringLiteral("connection");
inline const QString region = QStringLiteral("region");
}

// Settings of the general pane; "notifications" and "shortener" are the upload engine's keys
namespace General {
inline const QString filenames = QStringLiteral("filenames");
inline const QString monochrome = QStringLiteral("monochrome");
inline const QString disableHelp = QStringLiteral("disableHelp");  // plain
}

// The preferences window: window titles by pane and the toolbar items' identifiers
namespace Window {
inline const QString preferences = QStringLiteral("Preferences");
inline const QString connection = QStringLiteral("Connection");
inline const QString uploads = QStringLiteral("Uploads");
inline const QString screenshots = QStringLiteral("Screenshots");
inline const QString landingPage = QStringLiteral("Landing page");
inline const QString sync = QStringLiteral("Sync");
inline const QString mirror = QStringLiteral("Mirror");
inline const QString settingsItem = QStringLiteral("Settings");
inline const QString connectionsItem = QStringLiteral("Connections");
inline const QString connectionHelpPage = QStringLiteral("hc/en-us/sections/200393451-Setting-up-a-connection");
}

// Texts of the connections list and the connection editor
namespace Editor {
inline const QString noMoreConnections = QStringLiteral("No more connections available.");
inline const QString confirmDelete = QStringLiteral("Are you sure you want to delete the selected connection (%1)?");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString deleteButton = QStringLiteral("Delete");
inline const QString activeDeleted = QStringLiteral("You deleted the currently active connection.");
inline const QString activePromoted = QStringLiteral(
    "Ferrywing automatically promoted the first connection in your list to the currently active connection.");
inline const QString providerLocked = QStringLiteral("Unable to change provider right now");
inline const QString providerLockedMessage =
    QStringLiteral("Ferrywing is currently uploading files. Please wait until all uploads are finished before you "
                   "try to change the provider.");
inline const QString defaultLocked = QStringLiteral("Unable to change default connection right now");
inline const QString defaultLockedMessage =
    QStringLiteral("Ferrywing is currently uploading files. Please wait until all uploads are finished before you "
                   "try to change the default connection.");
inline const QString noConnectionYet = QStringLiteral("No connection available yet.");
inline const QString startingTest = QStringLiteral("Starting test, please wait...");
inline const QString publicKeyTitle = QStringLiteral("Public key..");
inline const QString privateKeyTitle = QStringLiteral("Private key..");
inline const QString selectPrivateKey = QStringLiteral("Select Private Key");
inline const QString selectPublicKey = QStringLiteral("Select Public Key");
inline const QString selectPrivateKeyMessage =
    QStringLiteral("Select the private key file you want to use for this connection");
inline const QString selectPublicKeyMessage =
    QStringLiteral("Select the public key file you want to use for this connection");
inline const QString privateKeyUnreadable = QStringLiteral("Unable to access private key.");
inline const QString publicKeyUnreadable = QStringLiteral("Unable to access public key.");
inline const QString privateKeyError = QStringLiteral("Private Key Bookmark Error: %1, %2");
inline const QString publicKeyError = QStringLiteral("Public Key Bookmark Error: %1, %2");
inline const QString chosenKeyLog = QStringLiteral("URL: %1");
inline const QString waitingForKeyring =
    QStringLiteral("Waiting for the keyring. If it asks for its password, enter it there to go on.");
inline const QString driveSignedOut =
    QStringLiteral("Ferrywing is able to use Google Drive as storage for your uploads.\nSign in to allow Ferrywing to "
                   "upload to your Google Drive.");
}

// Tool tips of the SSH and S3 forms and of what is not built yet
namespace ToolTip {
inline const QString hostname = QStringLiteral(
    "Enter your server address in this field. It can either be a hostname, or an IP address, and might be followed "
    "by a port number if it is different than 22 (:port)");
inline const QString username =
    QStringLiteral("Enter your SSH login username which is allowed to login to the server given above.");
inline const QString password = QStringLiteral(
    "Enter either the password (keyboard-interactive authentication needs to be enabled!) for the SSH login username "
    "given above, or the passphrase for the private key if set in the following field.");
inline const QString publicKey = QStringLiteral("Select the path to your local public key file. Optional.");
inline const QString privateKey = QStringLiteral("Select the path to your local private key file. Optional.");
inline const QString savePath = QStringLiteral(
    "Enter the path on the server where the files should be uploaded to. Needs to be accessible by the user given "
    "above.");
inline const QString url = QStringLiteral(
    "Enter the URL for the path given above. This will copied to your clipboard together with the filename when you "
    "upload a file.");
inline const QString s3Bucket =
    QStringLiteral("Enter your S3 bucket name, and an optional folder (e.g. MyBucket/Subfolder)");
// Controls of features that are not built yet
inline const QString cannotUploadYet = QStringLiteral("Ferrywing for Linux cannot upload to %1 yet.");
inline const QString paneNotBuiltYet = QStringLiteral("The %1 settings are not available in Ferrywing for Linux yet.");
}

// Accessibility labels of the preference panes
namespace Accessible {
inline const QString launchAtLogin = QStringLiteral("Launch at Login");
inline const QString notifications = QStringLiteral("Enable Notification Center");
inline const QString deleteConnectionButton = QStringLiteral("Delete selected connection");
inline const QString createConnectionMenu = QStringLiteral("Create new connection");
inline const QString rackspaceButton = QStringLiteral("Create Rackspace Cloud Files connection");
inline const QString backblazeButton = QStringLiteral("Create Backblaze B2 connection");
inline const QString s3Button = QStringLiteral("Create AWS S3 connection");
inline const QString googleDriveButton = QStringLiteral("Create Google Drive connection");
inline const QString s3ApiButton = QStringLiteral("Create Custom S3 API-Compliant Connection");
inline const QString scpButton = QStringLiteral("Create SCP connection");
inline const QString ferrywingCloudButton = QStringLiteral("Create Ferrywing Cloud connection");
}

}
