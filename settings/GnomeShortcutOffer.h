#pragma once

#include "core/shortcuts/QVShortcut.h"

#include <QString>

#include <optional>

class QWidget;

// Where no program can take keys and the desktop binds none for programs, but GNOME's own keyboard settings run
// commands (GNOME on Wayland): a command's recorded shortcut is offered to GNOME's custom shortcuts as a binding
// that runs `ferrywing --command KEY`. Once added it follows later recordings and goes when the shortcut is cleared.
class GnomeShortcutOffer
{
public:
    static bool applies();
    // After the recorder of the command (its settings key) stored the shortcut; nullopt when it was cleared. The
    // question is asked over context and dropped with it.
    static void recorded(const QString &command, const std::optional<QVShortcut> &shortcut, QWidget *context);
    // The command GNOME runs for it.
    static QStringList commandFor(const QString &command);
};
