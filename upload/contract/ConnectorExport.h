#pragma once

#include <QList>
#include <QString>

// How a connection type stands in a ".ferrywingconnection" file, which other platforms read and write too. A type
// without fields is never exported.
struct ConnectorExport
{
    struct Field
    {
        // WhenPresent: exported when the record has it. NoWhenAbsent: a flag exported as NO when the record has none.
        // ImportOnly: only read from a file.
        enum class Export { WhenPresent, NoWhenAbsent, ImportOnly };

        QString file;
        QString record;
        Export exported = Export::WhenPresent;
    };

    // The file's "type" where it is not the record's.
    QString fileType = {};
    QList<Field> fields = {};
    // The file's name of the type's keychain secret.
    QString secret = {};
    // An import of any type stores this secret, the first of those given in the registry's order.
    bool secretForAnyType = false;
    // The texts of the SSH key files go with it.
    bool keyFiles = false;
    // The record's field that holds the path of a private key typed by the user: the path goes with it as "keyPath",
    // the key itself does not.
    QString typedKeyPath = {};
    // The alert of a type that is never exported.
    QString refusalTitle = {};
    QString refusalMessage = {};
};
