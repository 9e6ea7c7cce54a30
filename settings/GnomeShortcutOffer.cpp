/*
 * Mirrors a command's recorded shortcut into GNOME's custom shortcuts when the program cannot take
 * keys itself. recorded() first checks applies(). It then removes the GNOME binding when the
 * shortcut was cleared, rewrites it when one is already there, and otherwise asks before adding
 * one. put() is the single place a binding is written, from the command's description,
 * commandFor()'s command line and the key in GNOME's accelerator form.
 */
#include "settings/GnomeShortcutOffer.h"

#include "core/CoreStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/shortcuts/GnomeCustomShortcuts.h"
#include "platform/shortcuts/HotKeys.h"
#include "platform/shortcuts/KeyNames.h"
#include "settings/SettingsStrings.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

bool put(const QString &command, const QVShortcut &shortcut)
{
    return GnomeCustomShortcuts::put(command, CoreStrings::Shortcut::descriptions.value(command),
                                     GnomeShortcutOffer::commandFor(command),
                                     KeyNames::gnomeAccelerator(shortcut.combination()));
}

}

bool GnomeShortcutOffer::applies()
{
    return HotKeys::shared().means() == HotKeys::Means::None && GnomeCustomShortcuts::available();
}

void GnomeShortcutOffer::recorded(const QString &command, const std::optional<QVShortcut> &shortcut, QWidget *context)
{
    if (!applies())
        return;
    const bool added = GnomeCustomShortcuts::contains(command);
    // A shortcut without a key counts as cleared, just as nullopt does. Any GNOME binding goes,
    // and none is offered.
    if (!shortcut || !shortcut->hasKey()) {
        if (added)
            GnomeCustomShortcuts::remove(command);
        return;
    }
    // The binding is already there, so it follows the new recording without asking again.
    if (added) {
        put(command, *shortcut);
        return;
    }
    AlertRequest request;
    request.message =
        SettingsStrings::General::addToGnomeQuestion.arg(shortcut->keySequence().toString(QKeySequence::NativeText));
    request.informativeText =
        SettingsStrings::General::addToGnomeInformation.arg(GnomeCustomShortcuts::commandLine(commandFor(command)));
    request.buttons = {SettingsStrings::General::addToGnome, SettingsStrings::General::cancel};
    request.informational = true;
    // The shortcut is copied into the callback because the answer may come after the caller's
    // optional is gone. Button 0 is the add button, listed first.
    Alert::ask(request, [command, shortcut = *shortcut](int button) {
        if (button == 0 && !put(command, shortcut))
            Alert::show({SettingsStrings::General::addToGnomeFailed});
    }, context);
}

QStringList GnomeShortcutOffer::commandFor(const QString &command)
{
    return {QCoreApplication::applicationFilePath(), QStringLiteral("--command"), command};
}
