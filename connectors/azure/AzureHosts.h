#pragma once

#include <QString>

// Where the Blob service of the Azure public cloud lives (AzureSettings::azureBlobHostSuffix).
class AzureHosts
{
public:
    // "blob.core.windows.net", or a "suffix:port" in tests.
    static QString blobSuffix();
};
