#pragma once

#include "settings/ConnectionRecord.h"

#include <QString>

class ConnectionRecords;

// Writes a connection, secret included, into a passphrase-protected file and stores the connection of such a
// file. Alerts tell the user what went wrong; nothing is stored or replaced unless all went well.
class ConnectionExchange
{
public:
    explicit ConnectionExchange(ConnectionRecords &records);

    // Where an export of the connection is offered to go: its key as the name, in the Documents folder, or in the
    // home folder when there is none.
    static QString suggestedExportPath(const ConnectionRecord &record);
    // Writes the file at path, whole or not at all, for this user alone; false after the alert.
    bool exportConnection(const ConnectionRecord &record, const QString &passphrase, const QString &path);
    // Stores the file's connection; false when nothing was stored (after an alert, or when the user kept the
    // connection the file would replace).
    bool importConnection(const QString &path, const QString &passphrase);

private:
    bool mayReplace(const ConnectionRecord &imported) const;

    ConnectionRecords &m_records;
};
