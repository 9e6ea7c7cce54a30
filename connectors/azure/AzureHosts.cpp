/*
 * Reads the Blob service's host suffix through SecureDefaults, whose setting defaults to the
 * public cloud's.
 */
#include "connectors/azure/AzureHosts.h"

#include "connectors/azure/AzureSettings.h"
#include "core/SecureDefaults.h"

QString AzureHosts::blobSuffix()
{
    return SecureDefaults::shared().value(AzureSettings::azureBlobHostSuffix);
}
