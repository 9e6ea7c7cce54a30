#pragma once

#include "settings/connections/ConnectionRecord.h"
#include "upload/contract/ConnectionForm.h"

class ConnectionStore;

// Creates, checks, saves and deletes the user's connection records on behalf of the connection editor and list.
// Every change is written back whole through the connection store; secrets go to the keychain only.
class ConnectionRecords
{
public:
    explicit ConnectionRecords(ConnectionStore &store);

    // The stored record with its "key" set; a null record when there is none.
    ConnectionRecord connection(const QString &key) const;

    // Stores a new "New Connection" of the type and returns its key; the first connection becomes the active one.
    QString addConnection(const QString &uploadMethod);

    // Checks the form for the connection's type and gives a connection still called "New Connection" its
    // automatic name. False after the check's alert, or without one when there is no such connection.
    bool validatePreferences(const QString &key, const ConnectionForm &form);
    // The Save button: the same checks without naming, then save. Types without checks save nothing.
    bool saveBtn(const QString &key, ConnectionForm &form);
    // Writes the form into the record and the type's secret into the keychain, then stores the record. What the
    // pages rewrite before a save (the remote folder, the URL) is written back into the form, for the editor to show.
    void save(const QString &key, ConnectionForm &form);
    // Replaces the record under its key and stores the whole map.
    void saveConnection(const ConnectionRecord &record);

    // Removes the connection and every keychain item it owns. When it was the active one of several, the oldest
    // remaining connection becomes active and the answer is true, so that the user can be told.
    bool deleteConnection(const QString &key);

private:
    ConnectionStore &m_store;
};
