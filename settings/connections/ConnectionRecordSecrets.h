#pragma once

#include <QString>

#include <functional>

class QObject;

// The keychain items of one connection (see core/connections/ConnectionKeychain.h). A keychain failure is shown to the user
// as an alert with the keychain's own explanation; secrets themselves are never shown or logged. Everything but
// the blocking read is called from the main thread and returns at once; the keyring answers later.
class ConnectionRecordSecrets
{
public:
    using Read = std::function<void(const QString &secret)>;
    using Written = std::function<void(bool written)>;

    // Blocks until the keyring answered. Empty when there is no item, or after the alert when the keychain cannot be
    // read.
    static QString read(const QString &connectionKey, const QString &kind);
    // The same answer through read, on the main thread, unless context is deleted first.
    static void read(const QString &connectionKey, const QString &kind, Read read, QObject *context);
    // An empty secret deletes the item. written tells, on the main thread unless context is deleted first, whether
    // the keyring took the change; after its alert when it did not.
    static void write(const QString &connectionKey, const QString &kind, const QString &secret, Written written = {},
                      QObject *context = nullptr);
    // Deletes every item the connection owns, one after the other; stops at the first failure, after its alert.
    static void removeAll(const QString &connectionKey);
};
