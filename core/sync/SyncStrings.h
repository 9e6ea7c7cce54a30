/*
 * Collects the fixed texts of history sync: keychain item names, service routes, the JSON field
 * and action names of requests and replies, status lines, notification texts and the date format
 * of synchronised entries. Each is an inline constant, so all includers share one instance and
 * nothing here changes at run time.
 */
#pragma once

#include <QString>

// Names of history sync: the service's routes and fields, and the texts users see. Its settings are in
// core/sync/SyncSettings.h.
namespace SyncStrings {

// Keychain items under the service "Ferrywing"
inline const QString keychainService = QStringLiteral("Ferrywing");
// Two accounts under the same keychain service keep the pass phrase and the access token apart.
inline const QString passPhraseAccount = QStringLiteral("sync");
inline const QString tokenAccount = QStringLiteral("sync-token");

// Routes
inline const QString accessTokenPath = QStringLiteral("/oauth2/access_token/");
// Each route begins and ends with a slash.
inline const QString mePath = QStringLiteral("/api/v1/me/");
inline const QString updatesPath = QStringLiteral("/api/v1/updates/");
inline const QString initialPath = QStringLiteral("/api/v1/initial/");
inline const QString updatePath = QStringLiteral("/api/v1/update/");
inline const QString logoutPath = QStringLiteral("/api/v1/logout/");
inline const QString landingPagePath = QStringLiteral("/api/v1/landing_page/");

// Fields
inline const QString accessToken = QStringLiteral("access_token");
inline const QString email = QStringLiteral("email");
inline const QString latest = QStringLiteral("latest");
inline const QString data = QStringLiteral("data");
inline const QString action = QStringLiteral("action");
inline const QString identifier = QStringLiteral("identifier");
inline const QString payload = QStringLiteral("payload");
inline const QString imagePayload = QStringLiteral("image_payload");
inline const QString previewImage = QStringLiteral("preview_image");
inline const QString html = QStringLiteral("html");

// Fields of a synchronised entry besides those of CoreStrings
inline const QString url = QStringLiteral("url");
inline const QString directUrl = QStringLiteral("directUrl");
inline const QString fileHash = QStringLiteral("fileHash");
inline const QString localUrl = QStringLiteral("localUrl");
inline const QString isDirectory = QStringLiteral("isDirectory");
inline const QString isImage = QStringLiteral("isImage");
inline const QString isScreenshot = QStringLiteral("isScreenshot");
inline const QString shortener = QStringLiteral("shortener");

// Actions
inline const QString create = QStringLiteral("create");
// The constant is named remove because delete is a C++ keyword; the text sent and compared stays
// "delete".
inline const QString remove = QStringLiteral("delete");
inline const QString updatePreview = QStringLiteral("updatepreview");

// Status messages
inline const QString statusDate = QStringLiteral("date");
// A status entry pairs its time under statusDate with its text under statusMessage.
inline const QString statusMessage = QStringLiteral("message");
// Texts ending in an ellipsis describe a step under way; the others report how it ended.
inline const QString waitingForFirstSync = QStringLiteral("Waiting for first sync to start...");
inline const QString syncStarted = QStringLiteral("Sync started...");
inline const QString receivedData = QStringLiteral("Received data...");
inline const QString successfullySynchronized = QStringLiteral("Successfully synchronized");
inline const QString syncError = QStringLiteral("Sync error");
inline const QString noSyncToken = QStringLiteral("No sync token available");
inline const QString updateStarted = QStringLiteral("Update started...");
inline const QString updateFinished = QStringLiteral("Update finished");
inline const QString sendingInitialData = QStringLiteral("Sending initial data...");
inline const QString initialDataSent = QStringLiteral("Initial data sent");

// User notifications
inline const QString syncFailure = QStringLiteral("Sync Failure");
inline const QString noPassPhrase =
    QStringLiteral("Ferrywing Sync did not find a valid passphrase. Please log in again.");
inline const QString sessionExpired =
    QStringLiteral("Your Ferrywing Sync session has expired and you need to log in again.");
inline const QString serverError = QStringLiteral("Ferrywing Sync reported a server error. Sync has been stopped.");
inline const QString syncCompleted = QStringLiteral("Sync Completed");
// %1 takes the number added and %2 the number removed: 3 and 1 give "3 upload(s) have been added
// to your history, 1 have been removed from your history."
inline const QString syncCompletedText =
    QStringLiteral("%1 upload(s) have been added to your history, %2 have been removed from your history.");

// The form of "date" in synchronised entries: local time, no zone
inline const QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

}
