/*
 * Plays the desktop portal as one virtual object that receives every message for the portal's base
 * path and the session and request paths below it. handleMessage routes each call by path,
 * interface and member to a handler that checks the signature, option types and session ownership,
 * then either refuses with an error reply recorded in m_refusals or replies with a request path
 * and queues a Response through respondLater. m_sessions holds each open session's owner,
 * interface and progress flags, and m_pendingRequests holds the requests whose Response has not
 * fired yet. A screen cast must go CreateSession, SelectSources, Start and then
 * OpenPipeWireRemote, and shortcuts must go CreateSession and then BindShortcuts. Bound shortcuts
 * and started casts take effect only when their Response fires.
 */
#include "tests/support/FakeDesktopPortal.h"

#include "tests/support/PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSize>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <bit>

#include <xkbcommon/xkbcommon.h>

// One shortcut of a Response, as the portal writes it: its id and what it tells of it.
struct FakePortalShortcutEntry {
    QString id;
    QVariantMap properties;
};
// The metatype declaration lets QVariant::fromValue and qDBusRegisterMetaType handle this struct,
// which BindShortcuts lists and Responses return.
Q_DECLARE_METATYPE(FakePortalShortcutEntry)

QDBusArgument &operator<<(QDBusArgument &argument, const FakePortalShortcutEntry &entry)
{
    // Writes a D-Bus struct (sa{sv}) with the id first and then the properties, the element order
    // of the a(sa{sv}) argument in BindShortcuts.
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

// Reads the same (sa{sv}) layout back; bindShortcuts uses it to unpack the caller's list.
const QDBusArgument &operator>>(const QDBusArgument &argument, FakePortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// One stream of a started screen cast: its PipeWire node and what the portal tells of it.
struct FakePortalStream {
    // Zero only until set; startScreenCast always fills in streamNode.
    quint32 node = 0;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakePortalStream)

QDBusArgument &operator<<(QDBusArgument &argument, const FakePortalStream &stream)
{
    argument.beginStructure();
    // Marshalled as (ua{sv}) inside the a(ua{sv}) "streams" result of a Start Response.
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FakePortalStream &stream)
{
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString base = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString screenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Both error names are used for refusals: invalidArgs for malformed calls and accessDenied for
// sessions or requests that are absent or belong to someone else.
const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString accessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// Turns the caller's unique name into one object path element by dropping its leading character
// and replacing dots, so ":1.7" becomes "1_7".
QString senderElement(const QDBusMessage &message)
{
    return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Rejects the empty string, because the pattern needs at least one character, and also rejects
// anything with '/', '-' or '.'.
bool isPathElement(const QString &token)
{
    static const QRegularExpression element(QStringLiteral("^[A-Za-z0-9_]+$"));
    return element.match(token).hasMatch();
}

// "CTRL+ALT+u": modifiers of the shortcuts specification, each once, then one key symbol name.
bool isTrigger(const QString &trigger)
{
    static const QStringList modifiers{"CTRL", "ALT", "SHIFT", "NUM", "LOGO"};
    QStringList parts = trigger.split(QLatin1Char('+'));
    const QString key = parts.takeLast();
    for (const QString &modifier : parts) {
        if (!modifiers.contains(modifier) || parts.count(modifier) > 1)
            return false;
    }
    return !key.isEmpty() && xkb_keysym_from_name(key.toUtf8().constData(), XKB_KEYSYM_NO_FLAGS) != XKB_KEY_NoSymbol;
}

// Empty when the option is absent or of the type; else why it is not.
QString wrongType(const QVariantMap &options, const QString &key, QMetaType::Type type = QMetaType::QString)
{
    // Compares the exact type id, so an int given where UInt is expected counts as the wrong type.
    return !options.contains(key) || options.value(key).typeId() == type
        ? QString()
        : QStringLiteral("option %1 is not a %2").arg(key, QString::fromLatin1(QMetaType(type).name()));
}

// What the screen cast offers: monitors and windows; the pointer hidden, drawn in or sent apart.
constexpr uint sourceTypes = 1 | 2;
// Bitmasks that selectSources tests requests against and GetAll reports: sourceTypes is 3 and
// cursorModes is 7.
constexpr uint cursorModes = 1 | 2 | 4;

}

// Registering the struct types and their lists lets them be marshalled in replies and signals and
// demarshalled from calls; shortcutList depends on this too.
FakeDesktopPortal::FakeDesktopPortal(QDBusConnection bus, bool withShortcuts)
    : m_bus(std::move(bus)), m_withShortcuts(withShortcuts)
{
    qDBusRegisterMetaType<FakePortalShortcutEntry>();
    qDBusRegisterMetaType<QList<FakePortalShortcutEntry>>();
    qDBusRegisterMetaType<FakePortalStream>();
    qDBusRegisterMetaType<QList<FakePortalStream>>();
}

bool FakeDesktopPortal::publish()
{
    // SubPath hands calls on child paths (session/... and request/...) to handleMessage as well.
    // The name is requested only once the object is in place.
    return m_bus.registerVirtualObject(base, this, QDBusConnection::SubPath) && m_bus.registerService(service);
}

// The portal gets a connection named "fake-portal" of its own, so its messages come from a
// different unique name than the test program's default connection.
FakeDesktopPortal *FakeDesktopPortal::startOnPrivateSessionBus(bool withShortcuts)
{
    if (!PrivateSessionBus::start())
        return nullptr;
    // No parent is given, so the caller owns the returned portal and deletes it.
    auto *portal = new FakeDesktopPortal(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")), withShortcuts);
    if (portal->publish())
        return portal;
    delete portal;
    return nullptr;
}

// Wrapping the list in a QVariant makes it marshal as a(sa{sv}) when sent, through the types the
// constructor registered.
QVariant FakeDesktopPortal::shortcutList(const QList<std::pair<QString, QVariantMap>> &entries)
{
    QList<FakePortalShortcutEntry> list;
    for (const auto &[id, properties] : entries)
        list.append({id, properties});
    return QVariant::fromValue(list);
}

// Triggers are compared as exact strings. A session holds shortcuts only after its bind Response
// has run, so a press between the BindShortcuts reply and its Response counts nothing. Two
// sessions bound to the same trigger give 2.
int FakeDesktopPortal::press(const QString &trigger)
{
    int pressed = 0;
    for (auto session = m_sessions.cbegin(); session != m_sessions.cend(); ++session) {
        for (const Shortcut &shortcut : session->shortcuts) {
            if (shortcut.trigger != trigger)
                continue;
            // Each match sends a targeted Activated and then a Deactivated to the session's owner,
            // with the session path, shortcut id, a millisecond timestamp and empty options.
            for (const char *name : {"Activated", "Deactivated"}) {
                QDBusMessage signal =
                    QDBusMessage::createTargetedSignal(session->owner, base, shortcutsInterface, QString::fromLatin1(name));
                signal << QVariant::fromValue(QDBusObjectPath(session.key())) << shortcut.id
                       << quint64(QDateTime::currentMSecsSinceEpoch()) << QVariantMap();
                m_bus.send(signal);
            }
            ++pressed;
        }
    }
    return pressed;
}

// The mark goes out on m_bus, the same connection that sent the presses, so it arrives after them.
// Each call uses a higher number, so a mark left over from an earlier call cannot satisfy this
// one. The event loop runs for at most 10 seconds, and false means the mark did not arrive in
// time.
bool FakeDesktopPortal::waitForDelivery(QDBusConnection receiver)
{
    const QString markInterface = QStringLiteral("net.quorvo.Ferrywing.Test");
    const QString markName = QStringLiteral("Mark");
    receiver.connect(m_bus.baseService(), base, markInterface, markName, this, SLOT(markArrived(QDBusMessage)));
    const int mark = ++m_marksSent;
    QDBusMessage signal = QDBusMessage::createTargetedSignal(receiver.baseService(), base, markInterface, markName);
    signal << mark;
    m_bus.send(signal);
    const bool arrived = QTest::qWaitFor([&] { return m_lastMarkArrived >= mark; }, 10000);
    receiver.disconnect(m_bus.baseService(), base, markInterface, markName, this, SLOT(markArrived(QDBusMessage)));
    return arrived;
}

void FakeDesktopPortal::markArrived(const QDBusMessage &mark)
{
    // Taking the maximum keeps the value from dropping when an older mark arrives after a newer
    // one.
    m_lastMarkArrived = std::max(m_lastMarkArrived, mark.arguments().value(0).toInt());
}

// Describes only the base path, so session and request paths are given no interfaces. Each
// interface appears only while the same flag that handleMessage checks for it is on.
QString FakeDesktopPortal::introspect(const QString &path) const
{
    if (path != base)
        return {};
    QString interfaces;
    if (screenCast) {
        interfaces += QStringLiteral(
            "<interface name=\"org.freedesktop.portal.ScreenCast\">"
            "<method name=\"CreateSession\"><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
            "<method name=\"SelectSources\"><arg type=\"o\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"o\" direction=\"out\"/></method>"
            "<method name=\"Start\"><arg type=\"o\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
            "<method name=\"OpenPipeWireRemote\"><arg type=\"o\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"h\" direction=\"out\"/></method>"
            "<property name=\"AvailableSourceTypes\" type=\"u\" access=\"read\"/>"
            "<property name=\"AvailableCursorModes\" type=\"u\" access=\"read\"/>"
            "<property name=\"version\" type=\"u\" access=\"read\"/></interface>");
    }
    if (!m_withShortcuts)
        return interfaces;
    return interfaces + QStringLiteral(
        "<interface name=\"org.freedesktop.portal.GlobalShortcuts\">"
        "<method name=\"CreateSession\"><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
        "<method name=\"BindShortcuts\"><arg type=\"o\" direction=\"in\"/><arg type=\"a(sa{sv})\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
        "<signal name=\"Activated\"><arg type=\"o\"/><arg type=\"s\"/><arg type=\"t\"/><arg type=\"a{sv}\"/></signal>"
        "<signal name=\"Deactivated\"><arg type=\"o\"/><arg type=\"s\"/><arg type=\"t\"/><arg type=\"a{sv}\"/></signal>"
        "<property name=\"version\" type=\"u\" access=\"read\"/></interface>");
}

bool FakeDesktopPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    const QString path = message.path();
    const QString interface = message.interface();
    const QString member = message.member();
    // Introspection and peer calls are not handled here; returning false tells Qt D-Bus that this
    // object did not take the message.
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable")
        || interface == QLatin1String("org.freedesktop.DBus.Peer"))
        return false;
    // screenCast is read on every call, so a test can change it at any time. A call to an
    // interface that is switched off falls through to the UnknownMethod refusal.
    bool answered = false;
    if (path == base && interface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get"))
        answered = getProperty(message);
    else if (path == base && interface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("GetAll"))
        answered = getAllProperties(message);
    else if (path == base && interface == shortcutsInterface && m_withShortcuts && member == QLatin1String("CreateSession"))
        answered = createSession(message);
    else if (path == base && interface == screenCastInterface && screenCast && member == QLatin1String("CreateSession"))
        answered = createSession(message);
    else if (path == base && interface == screenCastInterface && screenCast && member == QLatin1String("SelectSources"))
        answered = selectSources(message);
    else if (path == base && interface == screenCastInterface && screenCast && member == QLatin1String("Start"))
        answered = startScreenCast(message);
    else if (path == base && interface == screenCastInterface && screenCast && member == QLatin1String("OpenPipeWireRemote"))
        answered = openPipeWireRemote(message);
    else if (path == base && interface == shortcutsInterface && m_withShortcuts && member == QLatin1String("BindShortcuts"))
        answered = bindShortcuts(message);
    else if (path.startsWith(base + "/session/") && interface == sessionInterface && member == QLatin1String("Close"))
        answered = closeSession(message);
    else if (path.startsWith(base + "/request/") && interface == requestInterface && member == QLatin1String("Close"))
        answered = closeRequest(message);
    else
        answered = refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                          QStringLiteral("no method %1.%2 at %3").arg(interface, member, path));
    // Emitted for refused calls as well, since every branch above ends up answered one way or the
    // other.
    emit called(member);
    return answered;
}

// Returns true so that handleMessage reports the message as handled. Handlers write "return
// refuse(...)" so that a refusal ends the call.
bool FakeDesktopPortal::refuse(const QDBusMessage &message, const QString &error, const QString &why)
{
    m_refusals.append(QStringLiteral("%1: %2").arg(message.member(), why));
    m_bus.send(message.createErrorReply(error, why));
    return true;
}

// Only the GlobalShortcuts version (1) can be read here; ScreenCast properties are answered only
// by GetAll.
bool FakeDesktopPortal::getProperty(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("ss"))
        return refuse(message, invalidArgs, QStringLiteral("signature %1, not ss").arg(message.signature()));
    const QString interface = message.arguments().at(0).toString();
    if (interface != shortcutsInterface || !m_withShortcuts)
        return refuse(message, invalidArgs, QStringLiteral("no interface %1").arg(interface));
    if (message.arguments().at(1).toString() != QLatin1String("version"))
        return refuse(message, invalidArgs, QStringLiteral("no property %1").arg(message.arguments().at(1).toString()));
    m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
    return true;
}

// Without a handle_token the token defaults to "t" followed by the sessions created so far. Caller
// ":1.7" with token "abc" gets ".../request/1_7/abc". A path whose Response is still pending is
// refused, because m_pendingRequests would not tell the two apart.
QString FakeDesktopPortal::requestPath(const QDBusMessage &message, const QVariantMap &options)
{
    const QString token = options.value(QStringLiteral("handle_token"), QStringLiteral("t%1").arg(m_created)).toString();
    if (const QString why = wrongType(options, QStringLiteral("handle_token")); !why.isEmpty()) {
        refuse(message, invalidArgs, why);
        return {};
    }
    if (!isPathElement(token)) {
        refuse(message, invalidArgs, QStringLiteral("handle_token \"%1\" is no object path element").arg(token));
        return {};
    }
    const QString path = QStringLiteral("%1/request/%2/%3").arg(base, senderElement(message), token);
    if (m_pendingRequests.contains(path)) {
        refuse(message, invalidArgs, QStringLiteral("request %1 is still open").arg(path));
        return {};
    }
    return path;
}

// Shared by both interfaces. The session records the interface it was created through, so
// sessionOf later rejects a ScreenCast session passed to BindShortcuts, and the reverse.
bool FakeDesktopPortal::createSession(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("a{sv}"))
        return refuse(message, invalidArgs, QStringLiteral("signature %1, not a{sv}").arg(message.signature()));
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
    if (const QString why = wrongType(options, QStringLiteral("session_handle_token")); !why.isEmpty())
        return refuse(message, invalidArgs, why);
    const QString token =
        options.value(QStringLiteral("session_handle_token"), QStringLiteral("s%1").arg(m_created)).toString();
    if (!isPathElement(token))
        return refuse(message, invalidArgs, QStringLiteral("session_handle_token \"%1\" is no object path element").arg(token));
    // On the first session of caller ":1.7", with no tokens, this gives ".../session/1_7/s0" and a
    // request ".../request/1_7/t0"; m_created then becomes 1.
    const QString session = QStringLiteral("%1/session/%2/%3").arg(base, senderElement(message), token);
    if (m_sessions.contains(session))
        return refuse(message, invalidArgs, QStringLiteral("session %1 exists").arg(session));
    const QString request = requestPath(message, options);
    if (request.isEmpty())
        return true;
    // Inserted before the reply is sent, so the session exists and can be closed even before its
    // Response arrives.
    m_sessions.insert(session, {message.service(), message.interface(), false, {}, false, false});
    ++m_created;
    m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // The portal writes the handle as a string.
    respondLater(message, request, 0, {{QStringLiteral("session_handle"), session}});
    return true;
}

bool FakeDesktopPortal::bindShortcuts(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("oa(sa{sv})sa{sv}"))
        return refuse(message, invalidArgs, QStringLiteral("signature %1, not oa(sa{sv})sa{sv}").arg(message.signature()));
    const QList<QVariant> arguments = message.arguments();
    const QString sessionPath = arguments.at(0).value<QDBusObjectPath>().path();
    Session *session = sessionOf(message, shortcutsInterface);
    if (!session)
        return true;
    // The check comes before anything else is parsed, and bound is set even when the user
    // declines, so a session never gets a second binding.
    if (session->bound)
        return refuse(message, accessDenied, QStringLiteral("session %1 was bound before").arg(sessionPath));
    // Accepts an empty parent, "x11:" followed by hex digits, or "wayland:" followed by at least
    // one character.
    static const QRegularExpression parentWindow(QStringLiteral("^(|x11:[0-9a-fA-F]+|wayland:.+)$"));
    if (!parentWindow.match(arguments.at(2).toString()).hasMatch())
        return refuse(message, invalidArgs, QStringLiteral("parent window \"%1\"").arg(arguments.at(2).toString()));

    QList<Shortcut> shortcuts;
    QList<FakePortalShortcutEntry> given;
    arguments.at(1).value<QDBusArgument>() >> given;
    // A single bad entry refuses the whole call, so nothing is bound and the session stays
    // unbound.
    for (const FakePortalShortcutEntry &entry : given) {
        const QVariant description = entry.properties.value(QStringLiteral("description"));
        const QVariant trigger = entry.properties.value(QStringLiteral("preferred_trigger"));
        if (entry.id.isEmpty() || std::any_of(shortcuts.cbegin(), shortcuts.cend(),
                                              [&](const Shortcut &known) { return known.id == entry.id; }))
            return refuse(message, invalidArgs, QStringLiteral("shortcut id \"%1\" empty or given twice").arg(entry.id));
        if (description.typeId() != QMetaType::QString || description.toString().isEmpty())
            return refuse(message, invalidArgs, QStringLiteral("shortcut %1 has no description").arg(entry.id));
        // preferred_trigger is optional; when it is absent, trigger.toString() is empty, which
        // becomes both the stored trigger and the trigger_description.
        if (trigger.isValid() && (trigger.typeId() != QMetaType::QString || !isTrigger(trigger.toString())))
            return refuse(message, invalidArgs, QStringLiteral("shortcut %1: trigger \"%2\"").arg(entry.id, trigger.toString()));
        shortcuts.append({entry.id, description.toString(), trigger.toString()});
    }
    const QString request = requestPath(message, qdbus_cast<QVariantMap>(arguments.at(3)));
    if (request.isEmpty())
        return true;
    session->bound = true;
    m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // A declined binding sends only the response code and no shortcuts, and the session's shortcut
    // list stays empty.
    if (bindResponse != 0) {
        respondLater(message, request, bindResponse, {});
        return true;
    }
    QList<FakePortalShortcutEntry> bound;
    for (const Shortcut &shortcut : shortcuts) {
        bound.append({shortcut.id,
                      {{QStringLiteral("description"), shortcut.description},
                       {QStringLiteral("trigger_description"), shortcut.trigger}}});
    }
    // The keys work from the answer on, as when the user confirms them in the desktop's dialog.
    respondLater(message, request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}},
                 [this, sessionPath, shortcuts] {
                     // The session may have been closed between the reply and the Response, in
                     // which case nothing is stored. If the request is closed first, this callback
                     // never runs at all.
                     if (m_sessions.contains(sessionPath))
                         m_sessions[sessionPath].shortcuts = shortcuts;
                 });
    return true;
}

// Only ScreenCast answers GetAll, reporting version 4, source types 3 and cursor modes 7; GetAll
// for GlobalShortcuts is refused.
bool FakeDesktopPortal::getAllProperties(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("s"))
        return refuse(message, invalidArgs, QStringLiteral("signature %1, not s").arg(message.signature()));
    const QString interface = message.arguments().at(0).toString();
    if (interface != screenCastInterface || !screenCast)
        return refuse(message, invalidArgs, QStringLiteral("no interface %1").arg(interface));
    const QVariantMap properties{{QStringLiteral("version"), uint(4)},
                                 {QStringLiteral("AvailableSourceTypes"), sourceTypes},
                                 {QStringLiteral("AvailableCursorModes"), cursorModes}};
    m_bus.send(message.createReply(QVariant::fromValue(properties)));
    return true;
}

// The path comes from the first argument, which is an object path in each caller's signature. The
// pointer points into m_sessions and stays valid only until that map changes.
FakeDesktopPortal::Session *FakeDesktopPortal::sessionOf(const QDBusMessage &message, const QString &interface)
{
    const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
    const auto session = m_sessions.find(path);
    if (session == m_sessions.end() || session->owner != message.service() || session->interface != interface) {
        refuse(message, accessDenied, QStringLiteral("no session %1 of the caller for %2").arg(path, interface));
        return nullptr;
    }
    return &*session;
}

// SelectSources may be called again until a Start has completed. Each call overwrites
// selectedSources.
bool FakeDesktopPortal::selectSources(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("oa{sv}"))
        return refuse(message, invalidArgs, QStringLiteral("signature %1, not oa{sv}").arg(message.signature()));
    Session *session = sessionOf(message, screenCastInterface);
    if (!session)
        return true;
    if (session->started)
        return refuse(message, invalidArgs, QStringLiteral("sources selected after the start"));
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(1));
    for (const auto &[key, type] : {std::pair{"types", QMetaType::UInt}, {"multiple", QMetaType::Bool},
                                    {"cursor_mode", QMetaType::UInt}, {"persist_mode", QMetaType::UInt},
                                    {"restore_token", QMetaType::QString}}) {
        if (const QString why = wrongType(options, QString::fromLatin1(key), type); !why.isEmpty())
            return refuse(message, invalidArgs, why);
    }
    const uint types = options.value(QStringLiteral("types"), 1u).toUInt();
    const uint cursor = options.value(QStringLiteral("cursor_mode"), 1u).toUInt();
    // With the default of 1 this passes; types 4 fails because 4 & ~3 is 4, and 0 fails because
    // nothing would be shared.
    if (types == 0 || (types & ~sourceTypes))
        return refuse(message, invalidArgs, QStringLiteral("source types %1").arg(types));
    // Exactly one mode must be set: 3 fails because it has two bits, and 8 fails because 8 & ~7 is
    // 8.
    if (std::popcount(cursor) != 1 || (cursor & ~cursorModes))
        return refuse(message, invalidArgs, QStringLiteral("cursor mode %1").arg(cursor));
    if (options.value(QStringLiteral("persist_mode")).toUInt() > 2)
        return refuse(message, invalidArgs, QStringLiteral("persist mode %1").arg(options.value("persist_mode").toUInt()));
    const QString request = requestPath(message, options);
    if (request.isEmpty())
        return true;
    // Set as soon as the call is accepted, unlike started, which waits for the Response.
    session->sourcesSelected = true;
    selectedSources = options;
    // handle_token is left out so that tests see only the options that describe the cast.
    selectedSources.remove(QStringLiteral("handle_token"));
    m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    respondLater(message, request, 0, {});
    return true;
}

bool FakeDesktopPortal::startScreenCast(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("osa{sv}"))
        return refuse(message, invalidArgs, QStringLiteral("signature %1, not osa{sv}").arg(message.signature()));
    Session *session = sessionOf(message, screenCastInterface);
    if (!session)
        return true;
    // started is set only when the Start Response runs, so the "again" case covers only a cast
    // that has already responded.
    if (!session->sourcesSelected || session->started)
        return refuse(message, invalidArgs, QStringLiteral("start without sources selected, or again"));
    const QString request = requestPath(message, qdbus_cast<QVariantMap>(message.arguments().at(2)));
    if (request.isEmpty())
        return true;
    m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // A nonzero answer sends only that code with no streams, and the session is never marked
    // started.
    if (startResponse != 0) {
        respondLater(message, request, startResponse, {});
        return true;
    }
    QVariantMap stream{{QStringLiteral("source_type"), 1u}, {QStringLiteral("size"), QVariant::fromValue(QSize(1280, 720))}};
    // Each Start consumes one monitor. With [QRect(1920,0,2560,1440)], the stream gets position
    // (1920,0) and size 2560x1440, and the next Start falls back to 1280x720 with no position.
    if (!sharedMonitors.isEmpty()) {
        const QRect monitor = sharedMonitors.takeFirst();
        stream.insert(QStringLiteral("position"), QVariant::fromValue(monitor.topLeft()));
        stream.insert(QStringLiteral("size"), QVariant::fromValue(monitor.size()));
    }
    const QList<FakePortalStream> streams{{streamNode, stream}};
    QVariantMap results{{QStringLiteral("streams"), QVariant::fromValue(streams)}};
    // Any nonzero persist_mode from the last SelectSources hands out a fresh token, "restore1",
    // then "restore2". restoreToken is updated now, before the Response is sent.
    if (selectedSources.value(QStringLiteral("persist_mode")).toUInt() != 0) {
        restoreToken = QStringLiteral("restore%1").arg(++m_restoreTokens);
        results.insert(QStringLiteral("restore_token"), restoreToken);
    }
    const QString sessionPath = message.arguments().at(0).value<QDBusObjectPath>().path();
    // Marking started only when the Response goes out keeps OpenPipeWireRemote refused until the
    // caller has seen the streams.
    respondLater(message, request, 0, results, [this, sessionPath] {
        if (m_sessions.contains(sessionPath))
            m_sessions[sessionPath].started = true;
    });
    return true;
}

bool FakeDesktopPortal::openPipeWireRemote(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("oa{sv}"))
        return refuse(message, invalidArgs, QStringLiteral("signature %1, not oa{sv}").arg(message.signature()));
    const Session *session = sessionOf(message, screenCastInterface);
    if (!session)
        return true;
    if (!session->started)
        return refuse(message, accessDenied, QStringLiteral("no remote before the start"));
    // Any descriptor stands in for the connection to the PipeWire daemon.
    QFile remote(QStringLiteral("/dev/null"));
    if (!remote.open(QIODevice::ReadWrite))
        return refuse(message, QStringLiteral("org.freedesktop.DBus.Error.Failed"), remote.errorString());
    // QDBusUnixFileDescriptor duplicates the handle, so the reply still carries a valid descriptor
    // after the QFile closes at the end of this scope.
    m_bus.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(remote.handle()))));
    return true;
}

bool FakeDesktopPortal::closeSession(const QDBusMessage &message)
{
    const auto session = m_sessions.find(message.path());
    // The session is taken from the message's own path, and Close takes no arguments. Only the
    // owner is checked, not the interface.
    if (message.signature() != QString() || session == m_sessions.end() || session->owner != message.service())
        return refuse(message, accessDenied, QStringLiteral("no session %1 of the caller to close").arg(message.path()));
    // Responses still pending for this session still go out, but their callbacks find no session
    // and change nothing.
    m_sessions.erase(session);
    m_bus.send(message.createReply());
    return true;
}

bool FakeDesktopPortal::closeRequest(const QDBusMessage &message)
{
    // A caller can close only requests under its own sender element. Removing the request from
    // m_pendingRequests cancels the queued Response and its callback. A request whose Response has
    // already fired is refused as not open.
    const bool callers = message.path().startsWith(QStringLiteral("%1/request/%2/").arg(base, senderElement(message)));
    if (!callers || !m_pendingRequests.remove(message.path()))
        return refuse(message, accessDenied, QStringLiteral("no open request %1").arg(message.path()));
    m_bus.send(message.createReply());
    return true;
}

void FakeDesktopPortal::respondLater(const QDBusMessage &message, const QString &requestPath, uint response,
                                             const QVariantMap &results, const std::function<void()> &answering)
{
    // Marked pending before the timer is queued, so requestPath refuses a second call on the same
    // path until this one fires or is closed.
    m_pendingRequests.insert(requestPath);
    const QString caller = message.service();
    // The zero-delay timer runs on a later pass of the event loop, after the call's reply has gone
    // out, so the caller always gets the request path before the Response. Everything is captured
    // by value because the message and map may be gone by then.
    QTimer::singleShot(0, this, [this, caller, requestPath, response, results, answering] {
        if (!m_pendingRequests.remove(requestPath))
            return;
        // Runs before the signal, so bound shortcuts or a started cast are in effect by the time
        // the caller handles the Response.
        if (answering)
            answering();
        QDBusMessage signal = QDBusMessage::createTargetedSignal(caller, requestPath, requestInterface, QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
        emit called(QStringLiteral("Response"));
    });
}
