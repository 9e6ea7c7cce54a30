#include "connectors/azure/AzureHosts.h"

#include "connectors/azure/AzureBlobContainer.h"
#include "platform/plist/UserDefaults.h"

QString AzureHosts::blobSuffix()
{
    return UserDefaults::standard().string(blobSuffixSetting, AzureBlobContainer::publicCloudSuffix);
}
