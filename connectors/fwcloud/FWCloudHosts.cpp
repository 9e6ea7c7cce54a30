#include "connectors/fwcloud/FWCloudHosts.h"

#include "connectors/ConnectorSettings.h"
#include "core/SecureDefaults.h"

QString FWCloudHosts::apiHost()
{
    return SecureDefaults::shared().value(ConnectorSettings::fwcloudApiHost);
}

QString FWCloudHosts::s3Domain()
{
    return SecureDefaults::shared().value(ConnectorSettings::fwcloudS3Domain);
}

QString FWCloudHosts::siteRoot()
{
    QString root = SecureDefaults::shared().value(ConnectorSettings::fwcloudSiteRoot);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}
