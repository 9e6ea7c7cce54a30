/*
 * Drives the system-wide shortcuts. Each known command is bound through the ShortcutBinder to its
 * settings key and runs the action set for it. Each connection whose record holds a shortcut with
 * a key holds that combination in the shared HotKeyHolders, and pressing it makes that connection
 * the active one. m_connectionsHolding records which connections hold a key, so a new pass and the
 * destructor release exactly those.
 */
#include "core/shortcuts/GlobalShortcuts.h"

#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/shortcuts/HotKeyHolders.h"
#include "core/shortcuts/QVShortcut.h"
#include "platform/base/Log.h"
#include "platform/desktop/UserNotifications.h"

#include <QHash>

namespace {

// Logged when pressed; the phone captures log their own request.
QString logTextOf(const QString &command)
{
    // Only the three capture commands have a log line; for any other command value() gives an
    // empty string and runCommand logs nothing.
    static const QHash<QString, QString> texts{
        {CoreStrings::Shortcut::captureSelection, QStringLiteral("capturing selection...")},
        {CoreStrings::Shortcut::captureAnnotate, QStringLiteral("capturing & annotating...")},
        {CoreStrings::Shortcut::captureScreen, QStringLiteral("capturing screen...")},
    };
    return texts.value(command);
}

}

GlobalShortcuts::GlobalShortcuts(SecureDefaults &settings, ConnectionStore &connections)
    : m_binder(settings), m_connections(connections)
{
}

// The holders outlive this object: its connections' actions must not.
GlobalShortcuts::~GlobalShortcuts()
{
    for (const QString &key : m_connectionsHolding)
        HotKeyHolders::shared().release(connectionHolder(key));
}

void GlobalShortcuts::setCommandAction(const QString &command, Action action)
{
    m_commandActions[command] = std::move(action);
}

bool GlobalShortcuts::runCommand(const QString &command)
{
    if (!CoreStrings::Shortcut::commands.contains(command))
        return false;
    if (const QString logText = logTextOf(command); !logText.isEmpty())
        FW_LOG_INFO(logText);
    // A known command with no action, or with an empty one, still counts as run: true is returned
    // and nothing happens.
    const auto action = m_commandActions.find(command);
    if (action != m_commandActions.end() && action->second)
        action->second();
    return true;
}

// Binding unbinds first, so this is safe to repeat.
void GlobalShortcuts::resetShortcutRegistration()
{
    for (const QString &command : CoreStrings::Shortcut::commands) {
        const QString description = CoreStrings::Shortcut::descriptions.value(command);
        // The action captures this; that stays valid because m_binder is a member whose destructor
        // unbinds every key.
        m_binder.bind(command, description, [this, command] { runCommand(command); });
    }
}

void GlobalShortcuts::registerConnectionShortcuts()
{
    QVariantMap connections = m_connections.getConnections();
    std::set<QString> previous;
    // The earlier holders are swapped out, so each connection must take its hot key again in this
    // pass to stay in m_connectionsHolding.
    previous.swap(m_connectionsHolding);
    for (auto entry = connections.begin(); entry != connections.end(); ++entry) {
        const QVariantMap record = entry.value().toMap();
        const QString key = record.value(CoreStrings::key).toString();
        const std::optional<QVShortcut> shortcut =
            QVShortcut::unarchive(record.value(ConnectionFields::Field::shortcutData).toByteArray());
        // A record with no shortcut data, unreadable data or a key code of -1 holds nothing, and
        // whatever it held before is released below.
        if (!shortcut || !shortcut->hasKey())
            continue;
        const QKeyCombination combination = shortcut->combination();
        const QString name = record.value(CoreStrings::name).toString();
        const QString description = CoreStrings::Shortcut::connectionDescription.arg(name);
        if (HotKeyHolders::shared().hold(connectionHolder(key), combination, description,
                                         [this, key, name] { activate(key, name); }))
            m_connectionsHolding.insert(key);
    }
    // A connection's earlier hot key goes once it holds none.
    for (const QString &key : previous) {
        // Example: connections A and B held keys, and B's shortcut was then cleared; only A is
        // reinserted above, so only B is released here.
        if (m_connectionsHolding.count(key) == 0)
            HotKeyHolders::shared().release(connectionHolder(key));
    }
    // An unreadable store reads as empty and must not be overwritten with nothing.
    if (!connections.isEmpty())
        m_connections.saveConnections(connections);
}

void GlobalShortcuts::unregisterShortcutForConnection(const QString &connectionKey)
{
    HotKeyHolders::shared().release(connectionHolder(connectionKey));
    m_connectionsHolding.erase(connectionKey);
}

QString GlobalShortcuts::connectionHolder(const QString &connectionKey)
{
    return QStringLiteral("connection ") + connectionKey;
}

void GlobalShortcuts::activate(const QString &connectionKey, const QString &name)
{
    // Pressing the shortcut of the connection that is already active does nothing, so no
    // notification repeats.
    if (m_connections.getCurrectlyActiveConnection().value(CoreStrings::key).toString() == connectionKey)
        return;
    m_connections.setActiveConnection(connectionKey);
    UserNotifications::deliver(QStringLiteral("%1 is now active").arg(name), QString());
}
