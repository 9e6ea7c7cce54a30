/*
 * Holds the texts the share helper shows or prints, the pattern for naming a multi-item archive,
 * and the names of the settings file and environment variable it reads, as constants used by its
 * window and command line.
 */
#pragma once

#include <QString>

// Texts and names of the share helper.
namespace ShareStrings {

inline const QString zipError = QStringLiteral("Error while creating archive. Please contact support if this occurrs again.");
inline const QString invalid = QStringLiteral("This file cannot be shared with Ferrywing!");
inline const QString notSetUp = QStringLiteral("Please start Ferrywing and set up your first connection before using the share helper!");
inline const QString portNotOpen = QStringLiteral("Please start Ferrywing before using the share helper!");
// %1 is filled with EndpointStrings::port and %2 with the account name of the uid that holds it.
inline const QString portHeldByAnother =
    QStringLiteral("Another program holds Ferrywing's port %1, so nothing was sent to it. It belongs to the account %2 "
                   "of this computer. Ferrywing takes the port once that program lets go of it; then share again.");
// %1 is the upload's error text, or the raw reply when the error is empty.
inline const QString notHandedOver =
    QStringLiteral("Ferrywing did not receive the file, so nothing was shared (%1). Please share it again.");

inline const QString windowTitle = QStringLiteral("Share with Ferrywing");
inline const QString uploadButton = QStringLiteral("Upload");
inline const QString cancelButton = QStringLiteral("Cancel");
inline const QString connectionLabel = QStringLiteral("Connection:");
// %1 is a connection's name and %2 the last four characters of its key, so two connections of the
// same name can be told apart.
inline const QString connectionItem = QStringLiteral("%1 (%2)");
inline const QString usage = QStringLiteral("Usage: ferrywing-share FILE-OR-FOLDER...\n");
inline const QString noDisplay =
    QStringLiteral("ferrywing-share: no display to show its window on. Share from a desktop session, where DISPLAY or "
                   "WAYLAND_DISPLAY names the display.\n");

// %1 is the date text and %2 a random string of archiveRandomLength characters, so two archives
// made in the same second still get different names.
inline const QString multiItemArchive = QStringLiteral("Files-%1-%2.zip");
// Formatted with the C locale, so the name's digits do not depend on the user's language.
inline const QString dateFormat = QStringLiteral("yyyy-MM-dd-HH-mm-ss");
inline constexpr int archiveRandomLength = 8;

// The main program's settings file, read for the endpoint's shared key only.
inline const QString sharedDefaults = QStringLiteral("Ferrywing/net.quorvo.Ferrywing.plist");
// Tests and scripts name the connection to upload to; the helper then sends without waiting for a click.
inline const char *const connectionVariable = "FERRYWING_SHARE_CONNECTION";

}
