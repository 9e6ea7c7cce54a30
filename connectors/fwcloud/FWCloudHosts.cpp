#include "connectors/fwcloud/FWCloudHosts.h"

#include "platform/UserDefaults.h"

namespace {

QString settingOr(const QString &key, const QString &fallback)
{
    const QString configured = UserDefaults::standard().string(key);
    return configured.isEmpty() ? fallback : configured;
}

}

QString FWCloudHosts::apiHost()
{
    return settingOr(apiHostSetting, QStringLiteral("cloud.ferrywing.net"));
}

QString FWCloudHosts::s3Domain()
{
    return settingOr(s3DomainSetting, QStringLiteral("amazonaws.com"));
}

QString FWCloudHosts::siteRoot()
{
    QString root = settingOr(siteRootSetting, QStringLiteral("https://cloud.ferrywing.net/"));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}
