#pragma once

class QString;

// What takes up the settings the settings window changes: the watch for new screenshots and the connections'
// system-wide shortcuts.
class SettingsFollowers
{
public:
    virtual ~SettingsFollowers() = default;

    // Starts or stops the watch for new screenshots, in the folder now set.
    virtual void reloadObserverStatus() = 0;
    // Takes the connections' shortcuts as now stored.
    virtual void registerConnectionShortcuts() = 0;
    // Releases the shortcut of a connection about to be deleted.
    virtual void unregisterShortcutForConnection(const QString &connectionKey) = 0;
};
