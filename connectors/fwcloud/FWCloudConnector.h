#pragma once

#include "connectors/ConnectorRules.h"
#include "upload/ConnectorDescriptor.h"

// Ferrywing Cloud, the connection type "fwcloud".
class FWCloudConnector
{
public:
    static ConnectorDescriptor descriptor();
    static const ConnectorRules rules;
};
