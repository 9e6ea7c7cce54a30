#pragma once

#include "upload/ConnectorDescriptor.h"

// Azure Blob Storage, the connection type "azure".
class AzureConnector
{
public:
    static ConnectorDescriptor descriptor();
};
