#pragma once

#include <QString>

// Where Ferrywing Cloud lives: its API host, the domain of the S3 endpoints that hold its files, and its web site.
// Each is a plain setting of FWCloudSettings.
class FWCloudHosts
{
public:
    // "cloud.ferrywing.net", or a "host:port" in tests.
    static QString apiHost();
    // "amazonaws.com"
    static QString s3Domain();
    // "https://cloud.ferrywing.net/"; always ends in "/".
    static QString siteRoot();
};
