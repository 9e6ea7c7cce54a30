#pragma once

#include "upload/contract/ConnectorDescriptor.h"

// Amazon S3 ("s3") and S3-compatible servers ("customs3").
class S3Connector
{
public:
    // The kind of the keychain secret its connections keep.
    static inline const QString secretKind = QStringLiteral("s3");
    static ConnectorDescriptor amazon();
    static ConnectorDescriptor compatible();
};
