#pragma once

#include <QString>
#include <QVariantMap>

class ConnectionStore;

// An upload from another machine reaches its file through this machine's connection to the account it went to, where
// its connection type names accounts (ConnectorDescriptor::account).
class SameAccount
{
public:
    // The account an upload's record names; empty where its type names none.
    static QString of(const QVariantMap &upload);
    // The key of the first connection, in key order, to the upload's account; empty when there is none.
    static QString connectionKey(const QVariantMap &upload, const ConnectionStore &connections);
};
