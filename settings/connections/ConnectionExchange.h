#pragma once

#include "settings/connections/ConnectionExport.h"
#include "settings/connections/ConnectionRecord.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class ConnectionRecords;
class QObject;

// Writes a connection, secret included, into a passphrase-protected file and stores the connection of such a
// file. Alerts tell the user what went wrong; nothing is stored or replaced unless all went well.
class ConnectionExchange
{
public:
    explicit ConnectionExchange(ConnectionRecords &records);

    // Where an export of the connection is offered to go: its key as the name, in the Documents folder, or in the
    // home folder when there is none.
    static QString suggestedExportPath(const ConnectionRecord &record);
    // Writes the file at path, whole or not at all, for this user alone: the dictionary it holds, or nullopt after
    // the alert.
    std::optional<QVariantMap> exportConnection(const ConnectionRecord &record, const QString &passphrase,
                                                const QString &path);
    // Stores the file's connection, unless an alert tells why not. A connection it would replace is replaced once
    // the user agrees, and not at all when context is deleted before the answer.
    void importConnection(const QString &path, const QString &passphrase, QObject *context);

private:
    // A file that is no connection file of ours, telling the user why.
    static void refuseImport(const QString &reason);
    void store(ConnectionExport::Imported imported);
    // The key texts the file carries become the program's own files, for this user alone, which the record then
    // names; false, with the reason in *error, when they cannot be written.
    static bool storeKeyFiles(ConnectionExport::Imported &imported, QString *error);

    ConnectionRecords &m_records;
};
