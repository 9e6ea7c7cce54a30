#pragma once

#include "upload/contract/ConnectorDescriptor.h"

// Ferrywing Cloud, the connection type "fwcloud".
class FWCloudConnector
{
public:
    // The kinds of the keychain items its sign-in keeps: the upload keys' secret part and session token.
    static inline const QString secretKeyKind = QStringLiteral("fwcloud-secret-key");
    static inline const QString sessionTokenKind = QStringLiteral("fwcloud-session-token");
    static ConnectorDescriptor descriptor();
};
