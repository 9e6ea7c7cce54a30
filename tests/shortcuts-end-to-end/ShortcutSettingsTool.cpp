// Stores a command's shortcut in the settings file of a Ferrywing installation, the way the recorder would, while
// the program may be running; an empty shortcut removes it.
//   shortcut_settings SETTINGS_FILE KEY SHORTCUT      e.g. pasteboardUploadShortcut "Alt+Shift+U"

#include "core/shortcuts/QVShortcut.h"
#include "platform/plist/UserDefaults.h"

#include <QCoreApplication>
#include <QKeySequence>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 3) {
        std::fputs("usage: shortcut_settings SETTINGS_FILE KEY SHORTCUT\n", stderr);
        return 2;
    }
    const QKeySequence sequence = QKeySequence::fromString(arguments.at(2), QKeySequence::PortableText);
    if (!arguments.at(2).isEmpty() && sequence.isEmpty()) {
        std::fprintf(stderr, "not a shortcut: %s\n", qPrintable(arguments.at(2)));
        return 2;
    }
    const std::optional<QVShortcut> shortcut = QVShortcut::fromKeySequence(sequence);
    UserDefaults defaults(arguments.at(0));
    defaults.setObject(arguments.at(1), shortcut ? QVariant(shortcut->archive()) : QVariant());
    return defaults.synchronize() ? 0 : 1;
}
