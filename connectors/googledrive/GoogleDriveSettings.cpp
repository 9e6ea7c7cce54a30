/*
 * Reads each Google endpoint and the OAuth client registration from the shared SecureDefaults at
 * every call, with nothing cached, so a changed setting takes effect on the next request.
 */
#include "connectors/googledrive/GoogleDriveSettings.h"

#include "core/SecureDefaults.h"

QString GoogleDriveSettings::authorizeUrl()
{
    return SecureDefaults::shared().value(googleOAuthAuthorizeUrl);
}

QString GoogleDriveSettings::tokenUrl()
{
    return SecureDefaults::shared().value(googleOAuthTokenUrl);
}

QString GoogleDriveSettings::apiHost()
{
    return SecureDefaults::shared().value(googleDriveApiHost);
}

QString GoogleDriveSettings::uploadHost()
{
    return SecureDefaults::shared().value(googleDriveUploadHost);
}

QString GoogleDriveSettings::clientId()
{
    // Empty when unset, since this setting has no default value.
    return SecureDefaults::shared().value(googleOAuthClientId);
}

QString GoogleDriveSettings::clientSecret()
{
    return SecureDefaults::shared().value(googleOAuthClientSecret);
}
