#pragma once

#include <QString>
#include <QStringList>

// GNOME's custom keyboard shortcuts (Settings > Keyboard > Custom Shortcuts), which run a command: through
// GSettings, a list of paths under "custom-keybindings" of "org.gnome.settings-daemon.plugins.media-keys", each a
// "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding" with its name, command and binding. The entries
// made here lie under paths of their own, so the user's other shortcuts are never changed.
class GnomeCustomShortcuts
{
public:
    // Whether the desktop is GNOME and its settings schemas are installed.
    static bool available();
    static bool contains(const QString &id);
    // Adds the entry id, or changes it. The command runs the program with the arguments; binding is an accelerator
    // as GNOME writes them ("<Control><Alt>u").
    static bool put(const QString &id, const QString &name, const QStringList &command, const QString &binding);
    static void remove(const QString &id);
    // The command as GNOME stores and splits it (GLib's shell rules): every argument quoted, so that
    // g_shell_parse_argv gives each back as it was.
    static QString commandLine(const QStringList &command);
};
