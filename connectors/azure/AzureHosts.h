#pragma once

#include <QString>

// Where the Blob service of the Azure public cloud lives: a plain setting with the service's own host suffix as
// default, so a test can point it at loopback.
class AzureHosts
{
public:
    static inline const QString blobSuffixSetting = QStringLiteral("azureBlobHostSuffix");

    // "blob.core.windows.net", or a "suffix:port" in tests.
    static QString blobSuffix();
};
