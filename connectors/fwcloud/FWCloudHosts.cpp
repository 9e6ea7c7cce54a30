#include "connectors/fwcloud/FWCloudHosts.h"

#include "platform/plist/UserDefaults.h"

QString FWCloudHosts::apiHost()
{
    return UserDefaults::standard().string(apiHostSetting, QStringLiteral("cloud.ferrywing.net"));
}

QString FWCloudHosts::s3Domain()
{
    return UserDefaults::standard().string(s3DomainSetting, QStringLiteral("amazonaws.com"));
}

QString FWCloudHosts::siteRoot()
{
    QString root = UserDefaults::standard().string(siteRootSetting, QStringLiteral("https://cloud.ferrywing.net/"));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}
