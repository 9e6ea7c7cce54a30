#pragma once

#include <QString>

// The program's own copies of the SSH key files an imported connection carried, named after the connection: they
// live as long as it does.
class ImportedKeyFiles
{
public:
    // Where the connection's private key goes, in a folder made for this user alone; its public key goes beside it
    // with ".pub" added. Empty, with the reason in *error, when the folder cannot be made, or is a link or another
    // account's.
    static QString privateKeyPath(const QString &connectionKey, QString *error);
    static QString publicKeyPath(const QString &privateKeyPath);
    // Removes the connection's copies, when it has any.
    static void remove(const QString &connectionKey);

private:
    static QString folder();
};
