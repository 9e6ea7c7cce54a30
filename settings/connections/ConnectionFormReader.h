#pragma once

#include "settings/connections/ConnectionRecord.h"
#include "upload/contract/ConnectionForm.h"

// What the connection editor shows for a record: its fields on every registered type's page, and the secret of its
// type from the keychain.
class ConnectionFormReader
{
public:
    // The record's fields; a null record empties the pages. A choice whose value the record does not name (or names
    // unknown) keeps the row the current form shows.
    static ConnectionForm read(const ConnectionRecord &record, const ConnectionForm &current);
    // Puts a secret of the kind (core/connections/ConnectionKeychain.h) into the secret field of each type keeping it.
    static void setSecret(ConnectionForm &form, const QString &kind, const QString &secret);
};
