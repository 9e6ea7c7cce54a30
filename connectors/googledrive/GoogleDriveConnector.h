#pragma once

#include "connectors/ConnectorRules.h"
#include "upload/ConnectorDescriptor.h"

// Google Drive, the connection type "drive".
class GoogleDriveConnector
{
public:
    static ConnectorDescriptor descriptor();
    static const ConnectorRules rules;
};
