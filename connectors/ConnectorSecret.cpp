/*
 * Reads a connection's secret under its key and kind; a keychain error comes back with an empty
 * value, otherwise the secret with no error.
 */
#include "connectors/ConnectorSecret.h"

#include "core/CoreStrings.h"
#include "upload/contract/CredentialCheck.h"

ConnectorSecret ConnectorSecret::read(const QVariantMap &connection, const QString &kind)
{
    const KeychainResult result = CredentialCheck::readSecret(connection.value(CoreStrings::key).toString(), kind);
    if (result.status == KeychainResult::Status::Error)
        return {{}, result.error};
    return {result.secret, {}};
}
