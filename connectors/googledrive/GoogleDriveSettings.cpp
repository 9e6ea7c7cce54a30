#include "connectors/googledrive/GoogleDriveSettings.h"

#include "platform/plist/UserDefaults.h"

QString GoogleDriveSettings::authorizeUrl()
{
    return UserDefaults::standard().string(authorizeUrlSetting, QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
}

QString GoogleDriveSettings::tokenUrl()
{
    return UserDefaults::standard().string(tokenUrlSetting, QStringLiteral("https://oauth2.googleapis.com/token"));
}

QString GoogleDriveSettings::apiHost()
{
    return UserDefaults::standard().string(apiHostSetting, QStringLiteral("https://www.googleapis.com"));
}

QString GoogleDriveSettings::uploadHost()
{
    return UserDefaults::standard().string(uploadHostSetting, QStringLiteral("https://www.googleapis.com"));
}

QString GoogleDriveSettings::clientId()
{
    return UserDefaults::standard().string(clientIdSetting);
}

QString GoogleDriveSettings::clientSecret()
{
    return UserDefaults::standard().string(clientSecretSetting);
}
