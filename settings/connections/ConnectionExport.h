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

    // The record's fields under the file's names, with the type's secret and, for an SSH connection whose private
    // key file can be read, the texts of its key files.
    static QVariantMap dictionary(const ConnectionRecord &record, const QString &secret);
    // Whether the connection signs in with a key file: an import elsewhere does not bring the file back.
    static bool usesKeyFile(const ConnectionRecord &record);

    // What an import stores: the record, created now under the file's key (a fresh key when the file's is no
    // well-formed one), and the secrets for its keychain items by kind.
    struct Imported
    {
        ConnectionRecord record;
        QMap<QString, QString> secrets;
        // The file carries key texts: the connection signed in with a key file, which the record lacks now.
        bool needsKeyFile = false;
    };
    static Imported imported(const QVariantMap &dictionary, const QDateTime &now);
    // Why the file's dictionary cannot make a record, naming the first field the import reads whose value is not
    // of its type (text, a flag or, for "version", a whole number); nullopt when every such field is.
    static std::optional<QString> fieldTypeError(const QVariantMap &dictionary);
};
