#pragma once

#include "upload/ConnectorDescriptor.h"

// Backblaze B2, the connection type "b2".
class B2Connector
{
public:
    static ConnectorDescriptor descriptor();
};
