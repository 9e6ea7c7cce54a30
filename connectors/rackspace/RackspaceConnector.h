#pragma once

#include "connectors/ConnectorRules.h"
#include "upload/ConnectorDescriptor.h"

// Rackspace Cloud Files, the connection type "rackspace".
class RackspaceConnector
{
public:
    static ConnectorDescriptor descriptor();
    static const ConnectorRules rules;
};
