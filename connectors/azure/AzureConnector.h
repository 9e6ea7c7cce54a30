#pragma once

#include "connectors/ConnectorRules.h"
#include "upload/ConnectorDescriptor.h"

// Azure Blob Storage, the connection type "azure".
class AzureConnector
{
public:
    static ConnectorDescriptor descriptor();
    static const ConnectorRules rules;
};
