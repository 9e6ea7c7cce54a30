#pragma once

#include "settings/ConnectionExport.h"
#include "settings/ConnectionRecord.h"

#include <QString>

class ConnectionRecords;
class QObject;

// Writes a connection, secret included, into a passphrase-protected file and stores the connection of such a
// file. Alerts tell the user what went wrong; nothing is stored or replaced unless all went well.
class ConnectionExchange
{
public:
    explicit ConnectionExchange(ConnectionRecords &records);

    // The path of the written file; empty after the alert.
    QString exportConnection(const ConnectionRecord &record, const QString &passphrase);
    // Stores the file's connection, unless an alert tells why not. A connection it would replace is replaced once
    // the user agrees, and not at all when context is deleted before the answer.
    void importConnection(const QString &path, const QString &passphrase, QObject *context);

private:
    // A file that is no connection file of ours, telling the user why.
    static void refuseImport(const QString &reason);
    void store(const ConnectionExport::Imported &imported);

    ConnectionRecords &m_records;
};
