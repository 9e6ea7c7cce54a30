#pragma once

#include "upload/ConnectorDescriptor.h"

// Amazon S3 ("s3") and S3-compatible servers ("customs3").
class S3Connector
{
public:
    static ConnectorDescriptor amazon();
    static ConnectorDescriptor compatible();
};
