#pragma once

#include "core/connections/ConnectionFields.h"

#include <QString>

// Names the upload engine owns: notification names and payload keys, record keys and file names. Its settings are in
// upload/UploadSettings.h.
// Names the core owns (uploadStart, uploadEnd, isUploading, queue, ...) stay in core/CoreStrings.h, the connection
// record's fields and types in core/connections/ConnectionFields.h.
namespace UploadStrings {

// Notifications and their payload keys
inline const QString resetUploadPercentage = QStringLiteral("resetUploadPercentage");
inline const QString setUploadPercentage = QStringLiteral("setUploadPercentage");
inline const QString testProgressNotification = QStringLiteral("testProgressNotification");
inline const QString percentage = QStringLiteral("percentage");
inline const QString iconName = QStringLiteral("iconName");
inline const QString menuSuccess = QStringLiteral("menu-success");
inline const QString menuError = QStringLiteral("menu-error");
inline const QString text = QStringLiteral("text");
inline const QString failure = QStringLiteral("failure");
inline const QString success = QStringLiteral("success");
inline const QString progressText = QStringLiteral("progressText");
inline const QString originalError = QStringLiteral("originalError");

// Retry entries in "aborted"
inline const QString path = QStringLiteral("path");
inline const QString connectionId = QStringLiteral("connectionId");

// UploadInProgressRecord
inline const QString filename = QStringLiteral("filename");
inline const QString originalFilename = QStringLiteral("originalFilename");
inline const QString inProgress = QStringLiteral("inProgress");
inline const QString date = QStringLiteral("date");

// UploadRecord
inline const QString url = QStringLiteral("url");
inline const QString directUrl = QStringLiteral("directUrl");
inline const QString uploadType = QStringLiteral("uploadType");
inline const QString uploadedTo = QStringLiteral("uploadedTo");
inline const QString shortener = QStringLiteral("shortener");
inline const QString connection = QStringLiteral("connection");
inline const QString identifier = QStringLiteral("identifier");
inline const QString isDirectory = QStringLiteral("isDirectory");
inline const QString isImage = QStringLiteral("isImage");
inline const QString isScreenshot = QStringLiteral("isScreenshot");
inline const QString fileHash = QStringLiteral("fileHash");
inline const QString localUrl = QStringLiteral("localUrl");

// Files in the application-support folder
inline const QString thumbnailFormat = QStringLiteral("%1%2-medium.png");

}
