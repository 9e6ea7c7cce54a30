#pragma once

#include "upload/ConnectorDescriptor.h"

// Ferrywing Cloud, the connection type "fwcloud".
class FWCloudConnector
{
public:
    static ConnectorDescriptor descriptor();
};
