/*
 * Reads the three Ferrywing Cloud host settings from SecureDefaults on every call, so nothing is
 * cached; only the site root is changed, by appending a missing trailing slash.
 */
#include "connectors/fwcloud/FWCloudHosts.h"

#include "connectors/fwcloud/FWCloudSettings.h"
#include "core/SecureDefaults.h"

QString FWCloudHosts::apiHost()
{
    return SecureDefaults::shared().value(FWCloudSettings::fwcloudApiHost);
}

QString FWCloudHosts::s3Domain()
{
    return SecureDefaults::shared().value(FWCloudSettings::fwcloudS3Domain);
}

QString FWCloudHosts::siteRoot()
{
    QString root = SecureDefaults::shared().value(FWCloudSettings::fwcloudSiteRoot);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}
