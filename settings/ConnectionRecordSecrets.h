#pragma once

#include <QString>

// The keychain items of one connection (see core/ConnectionKeychain.h). A keychain failure is shown to the user
// as an alert with the keychain's own explanation; secrets themselves are never shown or logged.
class ConnectionRecordSecrets
{
public:
    // Empty when there is no item, or after the alert when the keychain cannot be read.
    static QString read(const QString &connectionKey, const QString &kind);
    // An empty secret deletes the item. False after the alert.
    static bool write(const QString &connectionKey, const QString &kind, const QString &secret);
    // Deletes every item the connection owns. Stops at the first failure: false after its alert.
    static bool removeAll(const QString &connectionKey);
};
