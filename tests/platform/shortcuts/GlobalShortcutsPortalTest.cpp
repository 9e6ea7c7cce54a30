/*
 * Tests the GlobalShortcutsPortal client against a fake desktop portal. Each PortalClient test
 * gets its own bus connection and probes the client until it is Available. It binds sets of
 * shortcuts and waits until the fake's open sessions for that connection match them. Then it
 * presses triggers and collects the ids the client reports as activated. PortalStrictness sends
 * hand-made malformed calls straight to the fake and expects an error reply and exactly one more
 * refusal, so the fake stays as strict as the portal it stands for.
 */
#include "platform/shortcuts/GlobalShortcutsPortal.h"
#include "tests/support/PortalEnvironment.h"
#include "tests/support/FakeDesktopPortal.h"

#include <QDBusPendingCallWatcher>
#include <QDBusObjectPath>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Shortcut = GlobalShortcutsPortal::Shortcut;
using State = GlobalShortcutsPortal::State;

const Shortcut upload{"CTRL+ALT+u", "Ferrywing: Upload from Clipboard", "CTRL+ALT+u"};
const Shortcut note{"LOGO+F1", "Ferrywing: Compose Note", "LOGO+F1"};

// A connection of its own per test, as a second program would have.
QDBusConnection newConnection()
{
    // The counter gives every connection its own name, "client1", "client2" and so on, because
    // connectToBus returns the already open connection when a name is used again.
    static int count = 0;
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client%1").arg(++count));
}

// "trigger = description" of each shortcut in the open sessions of a caller, one list per session.
QList<QStringList> openSessions(const FakeDesktopPortal &portal, const QString &owner)
{
    // One entry per open session of that owner, in the fake's order; a session with no shortcuts
    // still adds an empty list.
    QList<QStringList> sessions;
    for (const FakeDesktopPortal::Session &session : portal.sessions()) {
        if (session.owner != owner)
            continue;
        QStringList shortcuts;
        for (const FakeDesktopPortal::Shortcut &shortcut : session.shortcuts)
            shortcuts << QStringLiteral("%1 = %2 (%3)").arg(shortcut.trigger, shortcut.description, shortcut.id);
        sessions << shortcuts;
    }
    return sessions;
}

// Uses the same format as openSessions, so the expected and the bound shortcuts compare as plain
// string lists.
QStringList described(const QList<Shortcut> &shortcuts)
{
    QStringList texts;
    for (const Shortcut &shortcut : shortcuts)
        texts << QStringLiteral("%1 = %2 (%3)").arg(shortcut.trigger, shortcut.description, shortcut.id);
    return texts;
}

class PortalClient : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // When the base has skipped the test, no client is made and nothing else is set up.
        if (IsSkipped())
            return;
        m_client = std::make_unique<GlobalShortcutsPortal>(m_bus);
        QObject::connect(m_client.get(), &GlobalShortcutsPortal::activated, [this](const QString &id) { m_activated << id; });
        // Probing is asynchronous: the client waits up to 5 s to leave Probing, and only Available
        // lets the tests bind.
        m_client->probe();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_client->state() != State::Probing; }, 5000));
        ASSERT_EQ(m_client->state(), State::Available);
    }

    void TearDown() override
    {
        if (!m_portal)
            return;
        // The client is destroyed before refusals are checked, so any calls its destruction makes
        // are checked too.
        m_client.reset();
        // A test may set 1 to have bindings declined; 0 is the value the other tests rely on.
        m_portal->bindResponse = 0;
        EXPECT_EQ(refusedSinceSetUp(), QStringList()) << "the client made calls the portal refuses";
    }

    // Waits until the client's bindings have settled on exactly these sessions.
    bool settlesOn(const QList<QList<Shortcut>> &expected)
    {
        QList<QStringList> wanted;
        for (const QList<Shortcut> &session : expected)
            wanted << described(session);
        // The client's session is the open one, or none: its binding has ended, and nothing more follows.
        const auto settled = [&] {
            // Matching shortcuts alone are not enough: the client's own session handle must also
            // be one of the portal's sessions, or be empty when no session is expected.
            return openSessions(*m_portal, m_bus.baseService()) == wanted
                && (wanted.isEmpty() ? m_client->session().isEmpty()
                                     : m_portal->sessions().contains(m_client->session()));
        };
        // Gives up after 10 s and reports how many sessions of this connection were open.
        if (QTest::qWaitFor(settled, 10000))
            return true;
        ADD_FAILURE() << "open sessions: " << openSessions(*m_portal, m_bus.baseService()).size();
        return false;
    }

    // Returns only the ids activated by this press, because the list is cleared first; an empty
    // list means nothing ran.
    QStringList pressed(const QString &trigger)
    {
        m_activated.clear();
        m_portal->press(trigger);
        EXPECT_TRUE(m_portal->waitForDelivery(m_bus));
        return m_activated;
    }

    // The connection is opened when the fixture is constructed, so it already exists when SetUp
    // builds the client on it.
    QDBusConnection m_bus = newConnection();
    std::unique_ptr<GlobalShortcutsPortal> m_client;
    QStringList m_activated;
};


TEST_F(PortalClient, BindsTheSetInOneSessionAndTellsWhatIsPressed)
{
    m_client->bind({upload, note});
    ASSERT_TRUE(settlesOn({{upload, note}}));
    EXPECT_EQ(pressed(upload.trigger), QStringList{upload.id});
    EXPECT_EQ(pressed(note.trigger), QStringList{note.id});
    // A trigger that no shortcut uses must activate nothing.
    EXPECT_EQ(pressed("CTRL+ALT+x"), QStringList());
}

// A session binds once: a new set is a new session, and the keys of the one before run nothing.
TEST_F(PortalClient, ANewSetReplacesTheSession)
{
    // Counting from here: binding {upload} and then {note} makes two sessions, and binding {note}
    // again must make none, which gives created + 2.
    const int created = m_portal->sessionsCreated();
    m_client->bind({upload});
    ASSERT_TRUE(settlesOn({{upload}}));
    m_client->bind({note});
    ASSERT_TRUE(settlesOn({{note}}));
    EXPECT_EQ(pressed(upload.trigger), QStringList());
    EXPECT_EQ(pressed(note.trigger), QStringList{note.id});

    m_client->bind({note});
    ASSERT_TRUE(settlesOn({{note}}));
    EXPECT_EQ(m_portal->sessionsCreated(), created + 2) << "the same set was bound again";
}

TEST_F(PortalClient, ChangesWhileABindingIsUnderWayEndWithTheLastSet)
{
    m_client->bind({upload});
    m_client->bind({note});
    // The one-millisecond wait lets the first binding start, so the empty set and the last set
    // arrive while it is under way.
    QTest::qWait(1);
    m_client->bind({});
    m_client->bind({note, upload});
    // The expected order note, upload follows the order of the last bind call, since openSessions
    // keeps the portal's order.
    ASSERT_TRUE(settlesOn({{note, upload}}));
    EXPECT_EQ(pressed(upload.trigger), QStringList{upload.id});
}

TEST_F(PortalClient, NoShortcutsLeaveNoSession)
{
    m_client->bind({upload});
    ASSERT_TRUE(settlesOn({{upload}}));
    m_client->bind({});
    ASSERT_TRUE(settlesOn({}));
    EXPECT_EQ(pressed(upload.trigger), QStringList());
}

TEST_F(PortalClient, ABindingTheUserDeclinesRunsNothing)
{
    // With 1 the fake declines the binding, as when the user refuses it. Waiting for a new session
    // first ensures the decline has taken place before the test checks that no session is left.
    m_portal->bindResponse = 1;
    const int created = m_portal->sessionsCreated();
    m_client->bind({upload});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_portal->sessionsCreated() > created; }, 5000));
    ASSERT_TRUE(settlesOn({}));
    EXPECT_EQ(pressed(upload.trigger), QStringList());
}

// The fake is a check of the client only while it refuses what the portal refuses.

using Entries = QList<std::pair<QString, QVariantMap>>;

// Each entry differs from a valid call in just the one respect named by what. With boundBefore,
// the session is first bound successfully with the same arguments, so the call under test is a
// second binding.
struct MalformedCall {
    const char *what;
    const char *method;
    // The arguments, given a fresh session of the caller.
    std::function<QVariantList(const QString &session)> arguments;
    bool boundBefore = false;
};

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The four arguments are the session path, the shortcut list, an empty parent-window string and
// empty options.
QVariantList bindArguments(const QString &session, const Entries &entries)
{
    return {QVariant::fromValue(QDBusObjectPath(session)), FakeDesktopPortal::shortcutList(entries), QString(),
            QVariantMap()};
}

// A valid entry except for whatever trigger is passed, so a bad trigger is the only fault in the
// call.
QVariantMap described(const QString &trigger)
{
    return {{"description", "Upload"}, {"preferred_trigger", trigger}};
}

const MalformedCall malformedCalls[] = {
    {"options that are no dictionary", "CreateSession", [](const QString &) { return QVariantList{QString("x")}; }},
    {"a token that is no path element", "CreateSession",
     [](const QString &) { return QVariantList{QVariantMap{{"handle_token", "no-dash"}}}; }},
    {"a token that is no string", "CreateSession",
     [](const QString &) { return QVariantList{QVariantMap{{"session_handle_token", 5}}}; }},
    {"a session of no one", "BindShortcuts",
     [](const QString &) { return bindArguments(portalPath + "/session/1_999/x", {{"a", described("CTRL+a")}}); }},
    {"a shortcut without description", "BindShortcuts",
     [](const QString &session) { return bindArguments(session, {{"a", {{"preferred_trigger", "CTRL+a"}}}}); }},
    {"a trigger without key", "BindShortcuts",
     [](const QString &session) { return bindArguments(session, {{"a", described("CTRL+ALT+")}}); }},
    {"a modifier the shortcuts specification lacks", "BindShortcuts",
     [](const QString &session) { return bindArguments(session, {{"a", described("Control+a")}}); }},
    {"an id given twice", "BindShortcuts",
     [](const QString &session) { return bindArguments(session, {{"a", described("CTRL+a")}, {"a", described("CTRL+b")}}); }},
    {"a second binding of a session", "BindShortcuts",
     [](const QString &session) { return bindArguments(session, {{"a", described("CTRL+a")}}); }, true},
    {"the version of an interface the portal lacks", "Get",
     [](const QString &) { return QVariantList{QString("org.freedesktop.portal.Nothing"), QString("version")}; }},
};

// Uses a connection of its own and no PortalTest fixture; the fake comes from desktopPortal(), and
// the test is skipped without one.
class PortalStrictness : public testing::TestWithParam<MalformedCall>
{
protected:
    QDBusMessage call(const char *method, const QVariantList &arguments)
    {
        // Get goes to the standard Properties interface; every other method goes to
        // GlobalShortcuts.
        const QString interface = QLatin1String(method) == QLatin1String("Get") ? "org.freedesktop.DBus.Properties"
                                                                                  : "org.freedesktop.portal.GlobalShortcuts";
        QDBusMessage message =
            QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", portalPath, interface, method);
        message.setArguments(arguments);
        // Waits up to 5 s for the reply; a refused call comes back as an ErrorMessage.
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(message));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 5000));
        return watcher.reply();
    }

    QString newSession()
    {
        static int count = 0;
        const QString token = QStringLiteral("strict%1").arg(++count);
        call("CreateSession", {QVariantMap{{"handle_token", token}, {"session_handle_token", token}}});
        // The session path is built from the caller's unique name, without its leading colon and
        // with dots turned into underscores. For example ":1.42" becomes "1_42", giving
        // ".../session/1_42/strict1". The reply of CreateSession is not checked.
        QString sender = m_bus.baseService().mid(1).replace('.', '_');
        return QStringLiteral("%1/session/%2/%3").arg(portalPath, sender, token);
    }

    QDBusConnection m_bus = newConnection();
};

TEST_P(PortalStrictness, RefusesAMalformedCall)
{
    FakeDesktopPortal *portal = desktopPortal();
    if (!portal)
        GTEST_SKIP() << "dbus-daemon is not installed";
    const MalformedCall &malformed = GetParam();
    const QString session = newSession();
    if (malformed.boundBefore) {
        ASSERT_EQ(call("BindShortcuts", malformed.arguments(session)).type(), QDBusMessage::ReplyMessage);
    }
    // The count is taken after the session is created and any first binding is made, so only the
    // malformed call may add a refusal.
    const qsizetype refusals = portal->refusals().size();
    EXPECT_EQ(call(malformed.method, malformed.arguments(session)).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(portal->refusals().size(), refusals + 1);
}

// Names instances by index, because the what texts contain spaces and cannot be used in test
// names.
INSTANTIATE_TEST_SUITE_P(Calls, PortalStrictness, testing::ValuesIn(malformedCalls),
                         [](const testing::TestParamInfo<MalformedCall> &info) { return std::to_string(info.index); });

}  // namespace
