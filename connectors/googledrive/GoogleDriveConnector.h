#pragma once

#include "upload/contract/ConnectorDescriptor.h"

// Google Drive, the connection type "drive".
class GoogleDriveConnector
{
public:
    static ConnectorDescriptor descriptor();
};
