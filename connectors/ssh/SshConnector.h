#pragma once

#include "upload/ConnectorDescriptor.h"

// SSH servers through SCP / SFTP, the connection type "scp".
class SshConnector
{
public:
    static ConnectorDescriptor descriptor();
};
