/*
 * Keeps the shortcut stored under each bound settings key registered as a hot key. bind installs a
 * settings observer and registers the shortcut at once. The observer re-reads the key through
 * follow on the main thread. unbind and the destructor remove the observer and release the key's
 * hot key. Each settings key is its own holder in HotKeyHolders.
 */
#include "core/shortcuts/ShortcutBinder.h"

#include "core/CoreSettings.h"
#include "core/shortcuts/QVShortcut.h"
#include "core/SecureDefaults.h"
#include "core/shortcuts/HotKeyHolders.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"

#include <QKeySequence>

ShortcutBinder::ShortcutBinder(SecureDefaults &settings) : m_settings(settings)
{
}

ShortcutBinder::~ShortcutBinder()
{
    // unbind erases the entry it is given, so the loop ends once every tie is gone.
    while (!m_ties.empty())
        unbind(m_ties.begin()->first);
}

void ShortcutBinder::bind(const QString &defaultsKey, const QString &description, Action action)
{
    unbind(defaultsKey);
    Tie &tie = m_ties[defaultsKey];
    tie.description = description;
    tie.action = std::move(action);
    tie.observer = m_settings.defaults().addObserver(defaultsKey, [this, defaultsKey] {
        // follow is dispatched to the main thread rather than run inside the observer callback
        // itself.
        Dispatch::onMainThread([this, defaultsKey] { follow(defaultsKey); }, this);
    });
    follow(defaultsKey);
}

void ShortcutBinder::unbind(const QString &defaultsKey)
{
    const auto tie = m_ties.find(defaultsKey);
    if (tie == m_ties.end())
        return;
    m_settings.defaults().removeObserver(tie->second.observer);
    HotKeyHolders::shared().release(defaultsKey);
    m_ties.erase(tie);
}

// A refused or unreadable shortcut leaves the key without a hot key until it changes again.
void ShortcutBinder::follow(const QString &defaultsKey)
{
    const auto found = m_ties.find(defaultsKey);
    if (found == m_ties.end())
        return;
    Tie &tie = found->second;
    const std::optional<QVShortcut> shortcut = QVShortcut::unarchive(m_settings.value(CoreSettings::shortcut(defaultsKey)));
    const std::optional<QKeyCombination> wanted =
        shortcut && shortcut->hasKey() ? std::optional(shortcut->combination()) : std::nullopt;
    // When the combination is unchanged, or absent both times, there is nothing to do, so repeated
    // notifications do not register the key again.
    if (wanted == tie.registered)
        return;
    HotKeyHolders::shared().release(defaultsKey);
    tie.registered.reset();
    // A refusal leaves registered empty, so a later notification with the same shortcut tries to
    // hold it again.
    if (wanted && HotKeyHolders::shared().hold(defaultsKey, *wanted, tie.description, tie.action))
        tie.registered = wanted;
    const QString keys = wanted ? QKeySequence(*wanted).toString(QKeySequence::PortableText) : QStringLiteral("none");
    FW_LOG_INFO(QStringLiteral("Shortcut of %1: %2%3")
                    .arg(defaultsKey, keys, wanted && !tie.registered ? QStringLiteral(" (refused)") : QString()));
}
