#pragma once

#include "upload/contract/ConnectorDescriptor.h"

// Rackspace Cloud Files, the connection type "rackspace".
class RackspaceConnector
{
public:
    // The kind of the keychain secret its connections keep.
    static inline const QString secretKind = QStringLiteral("rackspace");
    static ConnectorDescriptor descriptor();
};
