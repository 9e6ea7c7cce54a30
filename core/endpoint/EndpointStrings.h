/*
 * Holds what the endpoint and the share helper must agree on: the port, the server's name, the
 * paths, the signed request headers and the JSON keys. It also holds the texts logged or shown
 * when the endpoint cannot listen.
 */
#pragma once

#include <QString>

// Names of the local endpoint that the share helper talks to; both programs use them.
namespace EndpointStrings {

// Changing this value on one side only would leave the helper unable to reach the endpoint.
inline constexpr quint16 port = 34344;
inline const QString serverName = QStringLiteral("Ferrywing4-Interface");

inline const QString statusPath = QStringLiteral("/status");
inline const QString connectionsPath = QStringLiteral("/connections");
inline const QString uploadPath = QStringLiteral("/upload");

// The receiving side looks these up in lower case, so their case here matters only to the sender.
inline const QString filenameHeader = QStringLiteral("X-Ferrywing-Filename");
inline const QString connectionHeader = QStringLiteral("X-Ferrywing-Connection");
inline const QString timestampHeader = QStringLiteral("X-Ferrywing-Timestamp");
inline const QString signatureHeader = QStringLiteral("X-Ferrywing-Signature");

// Keys of the JSON replies: "version" in /status, "success" in refusals and upload answers, and
// "name", "key" and "active" in each /connections entry.
inline const QString version = QStringLiteral("version");
inline const QString success = QStringLiteral("success");
inline const QString name = QStringLiteral("name");
inline const QString key = QStringLiteral("key");
inline const QString active = QStringLiteral("active");

// %1 takes the server's error text.
inline const QString failedToLaunch = QStringLiteral("Failed to launch interface: %1");
inline const QString portTaken = QStringLiteral("Sharing from other programs does not work right now");
// Here and in the next text, %1 takes the port number.
inline const QString portTakenText =
    QStringLiteral("Another program holds port %1, through which \"Share with Ferrywing\" reaches Ferrywing. "
                   "Ferrywing takes the port as soon as that program lets go of it.");
inline const QString portTakenByAnotherUser =
    QStringLiteral("A program of another user of this computer holds port %1, through which \"Share with "
                   "Ferrywing\" reaches Ferrywing; the share helper sends it nothing. Ferrywing takes the port as "
                   "soon as that program lets go of it.");

}
