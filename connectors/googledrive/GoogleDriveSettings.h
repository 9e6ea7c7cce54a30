#pragma once

#include "core/Setting.h"

#include <QString>

// Where Google's sign-in and Drive live, and the program's OAuth client registration: plain settings, so a test can
// point them at loopback.
class GoogleDriveSettings
{
public:
    // Google's sign-in, its Drive hosts for files and for upload sessions, and the program's OAuth client
    // registration, empty until it is filled in
    static inline const Setting<QString> googleOAuthAuthorizeUrl{
        .key = QStringLiteral("googleOAuthAuthorizeURL"),
        .store = SettingStore::plain,
        .defaultValue = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")};
    static inline const Setting<QString> googleOAuthTokenUrl{.key = QStringLiteral("googleOAuthTokenURL"),
                                                             .store = SettingStore::plain,
                                                             .defaultValue =
                                                                 QStringLiteral("https://oauth2.googleapis.com/token")};
    static inline const Setting<QString> googleDriveApiHost{.key = QStringLiteral("googleDriveApiHost"),
                                                            .store = SettingStore::plain,
                                                            .defaultValue =
                                                                QStringLiteral("https://www.googleapis.com")};
    static inline const Setting<QString> googleDriveUploadHost{.key = QStringLiteral("googleDriveUploadHost"),
                                                               .store = SettingStore::plain,
                                                               .defaultValue =
                                                                   QStringLiteral("https://www.googleapis.com")};
    static inline const Setting<QString> googleOAuthClientId{.key = QStringLiteral("googleOAuthClientID"),
                                                             .store = SettingStore::plain};
    static inline const Setting<QString> googleOAuthClientSecret{.key = QStringLiteral("googleOAuthClientSecret"),
                                                                 .store = SettingStore::plain};

    // The only scope asked for: the files this program creates or opens, nothing else of the user's Drive.
    static inline const QString driveFileScope = QStringLiteral("https://www.googleapis.com/auth/drive.file");
    // Links to uploaded files always point at Drive's web site.
    static inline const QString webHost = QStringLiteral("drive.google.com");

    // "https://accounts.google.com/o/oauth2/v2/auth"
    static QString authorizeUrl();
    // "https://oauth2.googleapis.com/token"
    static QString tokenUrl();
    // "https://www.googleapis.com": files, permissions and the account's address
    static QString apiHost();
    // "https://www.googleapis.com": the upload sessions
    static QString uploadHost();
    // Empty until the program's registration with Google is filled in; sign-in then says so.
    static QString clientId();
    static QString clientSecret();
};
