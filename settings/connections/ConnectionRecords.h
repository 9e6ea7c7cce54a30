#pragma once

#include "settings/connections/ConnectionRecord.h"
#include "upload/contract/ConnectionForm.h"

#include <functional>

class QObject;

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
    // Tells on the main thread, unless its context is deleted first, whether the record was stored.
    using Saved = std::function<void(bool stored)>;

    // The Save button: the same checks without naming, then save. Types without checks save nothing. False when
    // nothing is saved; saved tells the outcome of a save begun.
    bool saveBtn(const QString &key, ConnectionForm &form, Saved saved = {}, QObject *context = nullptr);
    // Writes the type's secret into the keychain, then the form into the record, and stores it. A record is never
    // stored without its secret: when the keyring refuses it, the alert tells why and the stored record stays as it
    // was. What the pages rewrite before a save (the remote folder, the URL) is written back into the form at once,
    // for the editor to show.
    void save(const QString &key, ConnectionForm &form, Saved saved = {}, QObject *context = nullptr);
    // Replaces the record under its key and stores the whole map.
    void saveConnection(const ConnectionRecord &record);
    // The name, or with " (2)", " (3)"… the first no connection but the one under key bears.
    QString distinctName(const QString &name, const QString &key) const;

    // Removes the connection and every keychain item it owns. When it was the active one of several, the oldest
    // remaining connection becomes active and the answer is true, so that the user can be told.
    bool deleteConnection(const QString &key);

private:
    ConnectionStore &m_store;
};
