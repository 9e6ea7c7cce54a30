#pragma once

#include "upload/ConnectorDescriptor.h"

// Google Drive, the connection type "drive".
class GoogleDriveConnector
{
public:
    static ConnectorDescriptor descriptor();
};
