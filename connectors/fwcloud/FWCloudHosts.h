#pragma once

#include <QString>

// Where Ferrywing Cloud lives: its API host, the domain of the S3 endpoints that hold its files, and its web site.
// Each is a plain setting with the service's own address as default, so a test can point it at loopback.
class FWCloudHosts
{
public:
    static inline const QString apiHostSetting = QStringLiteral("fwcloudApiHost");
    static inline const QString s3DomainSetting = QStringLiteral("fwcloudS3Domain");
    static inline const QString siteRootSetting = QStringLiteral("fwcloudSiteRoot");

    // "cloud.ferrywing.net", or a "host:port" in tests.
    static QString apiHost();
    // "amazonaws.com"
    static QString s3Domain();
    // "https://cloud.ferrywing.net/"; always ends in "/".
    static QString siteRoot();
};
