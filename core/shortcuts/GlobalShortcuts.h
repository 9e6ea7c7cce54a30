#pragma once

#include "core/shortcuts/ShortcutBinder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>

class ConnectionStore;
class SecureDefaults;

// The system-wide shortcuts: the commands' (plain settings, followed as they change) and one per connection (its
// record's "shortcutData"), which makes that connection the active one.
class GlobalShortcuts
{
public:
    using Action = std::function<void()>;

    GlobalShortcuts(SecureDefaults &settings, ConnectionStore &connections);
    ~GlobalShortcuts();

    // The action of a command, named by its settings key.
    void setCommandAction(const QString &command, Action action);
    // Runs a command as its shortcut would (for desktops where no program can take keys); false for an unknown one.
    bool runCommand(const QString &command);

    void resetShortcutRegistration();
    void registerConnectionShortcuts();
    // Releases the hot key of a connection about to be deleted.
    void unregisterShortcutForConnection(const QString &connectionKey);

    // Who holds a connection's hot key among the holders of HotKeyHolders; a command's is its settings key.
    static QString connectionHolder(const QString &connectionKey);

private:
    void activate(const QString &connectionKey, const QString &name);

    ShortcutBinder m_binder;
    ConnectionStore &m_connections;
    std::map<QString, Action> m_commandActions;
    // The connections that hold a hot key now.
    std::set<QString> m_connectionsHolding;
};
