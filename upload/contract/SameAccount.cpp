/*
 * Finds the account an upload's record names, through its type's descriptor, and the first stored
 * connection to that account.
 */
#include "upload/contract/SameAccount.h"

#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "upload/contract/ConnectorRegistry.h"

namespace {

ConnectorDescriptor::Account accountOf(const QVariantMap &upload)
{
    return ConnectorRegistry::shared().descriptor(upload.value(CoreStrings::uploadType).toString()).account;
}

}

QString SameAccount::of(const QVariantMap &upload)
{
    const ConnectorDescriptor::Account account = accountOf(upload);
    // A type whose descriptor has no upload key names no account, so the record's value is not
    // read at all.
    return account.uploadKey.isEmpty() ? QString() : upload.value(account.uploadKey).toString();
}

QString SameAccount::connectionKey(const QVariantMap &upload, const ConnectionStore &connections)
{
    const QString name = of(upload);
    if (name.isEmpty())
        return {};
    const QString field = accountOf(upload).connectionField;
    for (const QVariant &value : connections.getConnections()) {
        const QVariantMap connection = value.toMap();
        const QString key = connection.value(CoreStrings::key).toString();
        // A matching connection with an empty key is skipped, and the search goes on through the
        // later connections.
        if (connection.value(field).toString() == name && !key.isEmpty())
            return key;
    }
    return {};
}
