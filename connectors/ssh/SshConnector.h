#pragma once

#include "upload/contract/ConnectorDescriptor.h"

// SSH servers through SCP / SFTP, the connection type "scp".
class SshConnector
{
public:
    static ConnectorDescriptor descriptor();
};
