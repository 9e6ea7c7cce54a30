#include "connectors/azure/AzureHosts.h"

#include "connectors/ConnectorSettings.h"
#include "core/SecureDefaults.h"

QString AzureHosts::blobSuffix()
{
    return SecureDefaults::shared().value(ConnectorSettings::azureBlobHostSuffix);
}
