#pragma once

#include "core/Setting.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The settings the core owns. Encrypted unless marked plain; an unset setting reads as the default given here.
namespace CoreSettings {

// The connection store: connection key → connection record, and the key of the active one
inline const Setting<QVariantMap> connections{.key = QStringLiteral("connections")};
inline const Setting<QString> activeConnection{.key = QStringLiteral("activeConnection")};

// First-start markers; nothing reads "CIWindowSeen", it is only set with "welcomeWindowSeen"
inline const Setting<bool> welcomeWindowSeen{.key = QStringLiteral("welcomeWindowSeen")};
inline const Setting<bool> ciWindowSeen{.key = QStringLiteral("CIWindowSeen")};
inline const Setting<bool> multipleConnectionsImport{.key = QStringLiteral("multipleConnectionsImport")};
inline const Setting<bool> oldHistoryImport{.key = QStringLiteral("oldHistoryImport")};

// Skips the landing page for the files of the current drop; reset once the queue runs empty
inline const Setting<bool> omitLandingPage{.key = QStringLiteral("omitLandingPage")};
// YES switches user notifications off after uploads, deletes and syncs
inline const Setting<bool> notifications{.key = QStringLiteral("notifications")};
// Plain; when YES the drop targets ignore the Alt key. Nothing writes it.
inline const Setting<bool> alwaysIgnoreAltWhenDragging{.key = QStringLiteral("alwaysIgnoreAltWhenDragging"),
                                                       .store = SettingStore::plain};

// Plain run-time flags: an upload runs, the files waiting for one and those whose upload was stopped, and the
// connection the current session's later files go to
inline const Setting<bool> isUploading{.key = QStringLiteral("isUploading"), .store = SettingStore::plain};
inline const Setting<QVariantList> queue{.key = QStringLiteral("queue"), .store = SettingStore::plain};
inline const Setting<QVariantList> aborted{.key = QStringLiteral("aborted"), .store = SettingStore::plain};
inline const Setting<QString> connectionKeyForCurrentUploadSession{
    .key = QStringLiteral("connectionKeyForCurrentUploadSession"), .store = SettingStore::plain};
// The flags kept in memory only: each start clears them, and each file of a queue changes them three times
inline const QStringList runTimeKeys{isUploading.key, queue.key};

// Plain; the secret the encrypted settings are kept under when it is not the built-in one
inline const Setting<QString> settingsSecret{.key = QStringLiteral("settingsSecret"), .store = SettingStore::plain};

// Plain first-run markers and the history list of earlier versions
inline const Setting<bool> welcomeFerrywing4Seen{.key = QStringLiteral("WelcomeFerrywing4Seen"),
                                                 .store = SettingStore::plain};
inline const Setting<bool> ferrywing3PreferencesImported{.key = QStringLiteral("Ferrywing3PreferencesImported"),
                                                         .store = SettingStore::plain};
inline const Setting<bool> legacyLandingPageImported{.key = QStringLiteral("legacyLandingPageImported"),
                                                     .store = SettingStore::plain};
inline const Setting<QVariantList> history{.key = QStringLiteral("history"), .store = SettingStore::plain};

// Plain; the local endpoint's shared key, made at first start. The share helper reads it from the settings file
// of its own without this store, since it cannot decrypt settings.
inline const Setting<QString> localEndpointSharedKey{.key = QStringLiteral("localEndpointSharedKey"),
                                                     .store = SettingStore::plain};

// Plain; the global shortcut of a command (a name of CoreStrings::Shortcut), an archived QVShortcut
inline Setting<QByteArray> shortcut(const QString &command)
{
    return {.key = command, .store = SettingStore::plain};
}

}
