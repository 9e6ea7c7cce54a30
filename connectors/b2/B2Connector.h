#pragma once

#include "upload/contract/ConnectorDescriptor.h"

// Backblaze B2, the connection type "b2".
class B2Connector
{
public:
    // The kind of the keychain secret its connections keep.
    static inline const QString secretKind = QStringLiteral("b2");
    static ConnectorDescriptor descriptor();
};
