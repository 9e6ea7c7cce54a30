#include "connectors/googledrive/GoogleDriveSettings.h"

#include "platform/UserDefaults.h"

namespace {

QString settingOr(const QString &key, const QString &fallback)
{
    const QString configured = UserDefaults::standard().string(key);
    return configured.isEmpty() ? fallback : configured;
}

}

QString GoogleDriveSettings::authorizeUrl()
{
    return settingOr(authorizeUrlSetting, QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
}

QString GoogleDriveSettings::tokenUrl()
{
    return settingOr(tokenUrlSetting, QStringLiteral("https://oauth2.googleapis.com/token"));
}

QString GoogleDriveSettings::apiHost()
{
    return settingOr(apiHostSetting, QStringLiteral("https://www.googleapis.com"));
}

QString GoogleDriveSettings::uploadHost()
{
    return settingOr(uploadHostSetting, QStringLiteral("https://www.googleapis.com"));
}

QString GoogleDriveSettings::clientId()
{
    return UserDefaults::standard().string(clientIdSetting);
}

QString GoogleDriveSettings::clientSecret()
{
    return UserDefaults::standard().string(clientSecretSetting);
}
