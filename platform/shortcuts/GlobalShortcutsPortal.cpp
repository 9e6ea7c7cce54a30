/*
 * Keeps one portal session holding the wanted set of global shortcuts and turns the portal's
 * Activated signals into activated(id). probe() reads the interface's version once, and only a
 * version of 1 or more makes the state Available, which is what lets bindAgain() send anything. A
 * binding is a chain of two asynchronous portal requests, CreateSession and then BindShortcuts,
 * guarded by m_binding so that one runs at a time. m_changed records a change of m_wanted that
 * arrived meanwhile, and finishBinding() starts the chain again for it. m_pendingSession holds the
 * session between the two requests; m_session holds the one whose shortcuts are bound.
 */
#include "platform/shortcuts/GlobalShortcutsPortal.h"

#include "platform/base/Log.h"
#include "platform/desktop/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

// One shortcut as the portal's calls and answers carry it: its id and a dictionary of its properties.
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcutEntry)

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    // Marshals an entry as a D-Bus struct (sa{sv}), the element type of the shortcut arrays the
    // portal takes and returns.
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// Bounds the version query, so a bus that gives no answer leads to Missing after three seconds at
// most.
constexpr int probeTimeoutMs = 3000;

// Error text comes first. Otherwise a Cancelled response reads "declined", and any other reads
// "ended without binding", including a Success that carried no session handle.
QString describe(const PortalRequest::Answer &answer)
{
    if (!answer.error.isEmpty())
        return answer.error;
    return answer.response == PortalRequest::Cancelled ? QStringLiteral("declined") : QStringLiteral("ended without binding");
}

}

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    // Both the entry type and its list are registered before any call marshals or casts them, as
    // bindShortcuts and its answer do.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    // One connection on the portal object receives Activated for every session; shortcutActivated
    // keeps only those of m_session.
    m_bus.connect(PortalRequest::service, PortalRequest::path, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(shortcutActivated(QDBusMessage)));
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    // Sends Close for the bound session and for any half-made one, so the desktop drops the
    // shortcuts along with this object.
    closeSession();
}

void GlobalShortcutsPortal::probe()
{
    // Only the first call probes. Available and Missing are never left, so later calls do nothing.
    if (m_state != State::Unknown)
        return;
    setState(State::Probing);
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::path,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    // Properties.Get answers with a variant wrapped in a QDBusVariant, hence the unwrapping below.
    // An error reply, a timeout or a version of 0 all count as no portal.
    call << shortcutsInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, probeTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().value<QDBusVariant>().variant().toUInt() >= 1;
        if (!answered)
            FW_LOG_INFO(QStringLiteral("The desktop binds no global shortcuts for programs: %1")
                            .arg(reply.errorMessage().isEmpty() ? QStringLiteral("no version") : reply.errorMessage()));
        setState(answered ? State::Available : State::Missing);
        // Shortcuts passed to bind() before the answer were only stored, since bindAgain()
        // returned while the state was Probing; they are bound now.
        if (answered && !m_wanted.isEmpty())
            bindAgain();
    });
}

GlobalShortcutsPortal::State GlobalShortcutsPortal::state() const
{
    return m_state;
}

void GlobalShortcutsPortal::bind(const QList<Shortcut> &shortcuts)
{
    // An equal list with no change pending is already bound or being bound, so a repeated call
    // opens no new session.
    if (shortcuts == m_wanted && !m_changed)
        return;
    m_wanted = shortcuts;
    m_changed = true;
    bindAgain();
}

QString GlobalShortcutsPortal::session() const
{
    return m_session;
}

void GlobalShortcutsPortal::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

// One binding at a time: a change meanwhile is bound when the binding under way has ended.
void GlobalShortcutsPortal::bindAgain()
{
    // While Probing or Missing nothing is sent. While a binding runs, m_changed stays set, and
    // finishBinding() comes back here.
    if (m_state != State::Available || m_binding)
        return;
    m_changed = false;
    // A session binds once, so the old one is closed before a new one is made. An empty set stops
    // here, which leaves nothing bound.
    closeSession();
    if (m_wanted.isEmpty())
        return;
    m_binding = true;
    createSession();
}

void GlobalShortcutsPortal::createSession()
{
    const QVariantMap options{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    PortalRequest::send(m_bus, shortcutsInterface, QStringLiteral("CreateSession"), {}, options,
                        [this](const PortalRequest::Answer &answer) {
        const QString session = PortalRequest::sessionOf(answer.results);
        // The next request needs a session handle. Without one the chain ends, and finishBinding()
        // retries only if the set changed meanwhile.
        if (answer.response != PortalRequest::Success || session.isEmpty()) {
            FW_LOG_WARNING(QStringLiteral("The desktop made no global shortcuts session: %1").arg(describe(answer)));
            finishBinding();
            return;
        }
        m_pendingSession = session;
        // The Closed signal is followed on the new session's path; closeSession() and
        // sessionClosed() remove this connection again.
        m_bus.connect(PortalRequest::service, session, sessionInterface, QStringLiteral("Closed"), this,
                      SLOT(sessionClosed(QDBusMessage)));
        // m_wanted is read only now, so a change made while CreateSession was pending is bound in
        // this session rather than needing another.
        m_changed = false;
        bindShortcuts(session, m_wanted);
    }, this);
}

void GlobalShortcutsPortal::bindShortcuts(const QString &session, const QList<Shortcut> &shortcuts)
{
    QList<PortalShortcutEntry> entries;
    for (const Shortcut &shortcut : shortcuts) {
        // Each shortcut goes as its id and a dictionary of description and preferred_trigger; the
        // desktop may still bind other keys.
        entries.append({shortcut.id,
                        {{QStringLiteral("description"), shortcut.description},
                         {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
    }
    // The arguments are the session handle as an object path, the entries, and an empty string for
    // the parent window; no options are sent.
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(entries),
                                 QString()};
    PortalRequest::send(m_bus, shortcutsInterface, QStringLiteral("BindShortcuts"), arguments, {},
                        [this, session](const PortalRequest::Answer &answer) {
        m_pendingSession.clear();
        // The session becomes current even when binding failed, so that the closeSession() below
        // closes it.
        m_session = session;
        if (answer.response != PortalRequest::Success) {
            FW_LOG_WARNING(QStringLiteral("The desktop bound no global shortcuts: %1").arg(describe(answer)));
            closeSession();
        } else {
            QStringList bound;
            for (const PortalShortcutEntry &entry :
                 qdbus_cast<QList<PortalShortcutEntry>>(answer.results.value(QStringLiteral("shortcuts")))) {
                bound.append(QStringLiteral("%1 (%2)").arg(
                    entry.properties.value(QStringLiteral("description")).toString(),
                    entry.properties.value(QStringLiteral("trigger_description")).toString()));
            }
            FW_LOG_INFO(
                QStringLiteral("Global shortcuts bound by the desktop: %1").arg(bound.join(QStringLiteral(", "))));
        }
        finishBinding();
    }, this);
}

void GlobalShortcutsPortal::closeSession()
{
    // Both the bound session and a half-made one are closed, and Close is sent without waiting for
    // its answer.
    for (QString *session : {&m_session, &m_pendingSession}) {
        if (session->isEmpty())
            continue;
        // The Closed connection is removed before Close is sent, so nothing further is received
        // for a session this object has let go.
        m_bus.disconnect(PortalRequest::service, *session, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(sessionClosed(QDBusMessage)));
        m_bus.asyncCall(QDBusMessage::createMethodCall(PortalRequest::service, *session, sessionInterface,
                                                       QStringLiteral("Close")));
        session->clear();
    }
}

void GlobalShortcutsPortal::finishBinding()
{
    m_binding = false;
    // Now that m_binding is false, a change that arrived during the chain can start another.
    if (m_changed)
        bindAgain();
}

void GlobalShortcutsPortal::shortcutActivated(const QDBusMessage &signal)
{
    const QList<QVariant> arguments = signal.arguments();
    // The signature (session path, id, timestamp, options) is checked before the arguments are
    // read, so at(0) and at(1) exist. Activations of any other session are dropped, including
    // those of one still being bound.
    if (signal.signature() != QLatin1String("osta{sv}") || m_session.isEmpty()
        || arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    emit activated(arguments.at(1).toString());
}

// The desktop ended the session (its portal went away, the user revoked it): the shortcuts are gone with it.
void GlobalShortcutsPortal::sessionClosed(const QDBusMessage &signal)
{
    // Only the current session matters. Clearing it makes session() empty and drops later
    // activations. No new binding starts until bind() receives a different set.
    if (signal.path() != m_session)
        return;
    FW_LOG_WARNING(QStringLiteral("The desktop closed the global shortcuts session"));
    m_bus.disconnect(PortalRequest::service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed(QDBusMessage)));
    m_session.clear();
}
