#pragma once

#include "settings/connections/ConnectionForm.h"
#include "settings/connections/ConnectionRecord.h"

// What the connection editor shows for a record: its fields, and the secret of its type from the keychain.
class ConnectionFormReader
{
public:
    // The record's fields. A region the record does not name (or names unknown) keeps the row the current form shows.
    static ConnectionForm read(const ConnectionRecord &record, const ConnectionForm &current);
    // Puts a secret of the kind (core/connections/ConnectionKeychain.h) into the form's field for it.
    static void setSecret(ConnectionForm &form, const QString &kind, const QString &secret);
};
