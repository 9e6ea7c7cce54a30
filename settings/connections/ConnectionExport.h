#pragma once

#include "settings/connections/ConnectionRecord.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// The dictionary a ".ferrywingconnection" file carries, made from a connection record and turned back into one.
// Its names and values are shared with the program's other platforms.
class ConnectionExport
{
public:
    static constexpr int version = 2;

    // The alert's title and message when the type is never exported; nullopt when it may be.
    struct Refusal
    {
        QString title;
        QString message;
    };
    static std::optional<Refusal> refusal(const QString &type);

    // The record's fields under the file's names, with the type's secret and, for an SSH connection, the texts of
    // its key files when the private one can be read, and the path of a private key typed by the user.
    static QVariantMap dictionary(const ConnectionRecord &record, const QString &secret);
    // What the alert after an export tells of the file's SSH key: that the file holds the private key, or that it
    // names a typed key's path without the key; empty when it does neither.
    static QString keyNote(const QVariantMap &dictionary);

    // What an import stores: the record, created now under the file's key (a fresh key when the file's is no
    // well-formed one), and the secrets for its keychain items by kind.
    struct Imported
    {
        ConnectionRecord record;
        QMap<QString, QString> secrets;
        // The texts of the key files the file carries, for files of the program's own that the record is to name;
        // empty when it carries none.
        QString privateKey;
        QString publicKey;
    };
    static Imported imported(const QVariantMap &dictionary, const QDateTime &now);
    // Why the file's dictionary cannot make a record, naming the first field the import reads whose value is not
    // of its type (text, a flag or, for "version", a whole number); nullopt when every such field is.
    static std::optional<QString> fieldTypeError(const QVariantMap &dictionary);
    // Why the key path the file names cannot be a key: it leads to a folder, a FIFO, a device or another thing than a
    // regular file, which an upload would wait on or read without end. nullopt for a file, or for nothing there yet.
    static std::optional<QString> keyPathError(const QVariantMap &dictionary);
};
