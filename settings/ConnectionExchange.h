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

    // The path of the written file; empty after the alert.
    QString exportConnection(const ConnectionRecord &record, const QString &passphrase);
    // Stores the file's connection; false when nothing was stored (after an alert, or when the user kept the
    // connection the file would replace).
    bool importConnection(const QString &path, const QString &passphrase);

private:
    // A file that is no connection file of ours, telling the user why.
    static void refuseImport(const QString &reason);
    bool mayReplace(const ConnectionRecord &imported) const;

    ConnectionRecords &m_records;
};
