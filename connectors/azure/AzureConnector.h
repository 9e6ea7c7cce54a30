#pragma once

#include "upload/contract/ConnectorDescriptor.h"

// Azure Blob Storage, the connection type "azure".
class AzureConnector
{
public:
    // The kind of the keychain secret its connections keep.
    static inline const QString secretKind = QStringLiteral("azure");
    static ConnectorDescriptor descriptor();
};
