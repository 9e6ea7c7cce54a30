#include "connectors/googledrive/GoogleDriveSettings.h"

#include "connectors/ConnectorSettings.h"
#include "core/SecureDefaults.h"

QString GoogleDriveSettings::authorizeUrl()
{
    return SecureDefaults::shared().value(ConnectorSettings::googleOAuthAuthorizeUrl);
}

QString GoogleDriveSettings::tokenUrl()
{
    return SecureDefaults::shared().value(ConnectorSettings::googleOAuthTokenUrl);
}

QString GoogleDriveSettings::apiHost()
{
    return SecureDefaults::shared().value(ConnectorSettings::googleDriveApiHost);
}

QString GoogleDriveSettings::uploadHost()
{
    return SecureDefaults::shared().value(ConnectorSettings::googleDriveUploadHost);
}

QString GoogleDriveSettings::clientId()
{
    return SecureDefaults::shared().value(ConnectorSettings::googleOAuthClientId);
}

QString GoogleDriveSettings::clientSecret()
{
    return SecureDefaults::shared().value(ConnectorSettings::googleOAuthClientSecret);
}
