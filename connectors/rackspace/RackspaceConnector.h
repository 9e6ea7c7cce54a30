#pragma once

#include "upload/ConnectorDescriptor.h"

// Rackspace Cloud Files, the connection type "rackspace".
class RackspaceConnector
{
public:
    static ConnectorDescriptor descriptor();
};
