/*
 * Drives ScreenCastRecorder against the suite's fake desktop portal and checks the portal calls it
 * makes, the options it selects, the restore tokens it hands out, how it refuses, and that its
 * portal sessions are closed afterwards. The fixture collects screen-cast calls, refusals, finish
 * messages and tokens through signal connections. record() resets these, starts a recording and
 * waits for it to end. PATH is emptied for the fixture's lifetime, so every recording that gets
 * past the portal ends with the encoder failing to start, which is how these tests tell a shared
 * stream from a refusal. Portal state set in one case carries into the next.
 */
#include "platform/screen/ScreenCastRecorder.h"
#include "tests/support/FakeDesktopPortal.h"
#include "tests/support/PortalEnvironment.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The portal calls of one full sharing, in the order the recorder makes them; tests compare
// prefixes of this list when sharing stops early.
const QStringList screenCastSteps{"GetAll", "CreateSession", "SelectSources", "Start", "OpenPipeWireRemote"};

QDBusConnection newConnection()
{
    // A distinct connection name each time gives each fixture's connection its own unique bus
    // name, which ourSessionsClose uses to tell its sessions from any others.
    static int count = 0;
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screen-cast-client%1").arg(++count));
}

// A recording through the suite's portal, on a connection of its own as the program's would be. No encoder can be
// found, so a recording that got as far as starting one ends at once with that error.
class ScreenCastSession : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped())
            return;
        // The recorder is the context object, so the connection goes away with it; calls outside
        // the screen-cast steps are not recorded.
        QObject::connect(m_portal, &FakeDesktopPortal::called, &m_recorder, [this](const QString &member) {
            if (screenCastSteps.contains(member))
                m_steps << member;
        });
        QObject::connect(&m_recorder, &ScreenRecorder::refused, [this](const QString &message) { m_refused = message; });
        QObject::connect(&m_recorder, &ScreenRecorder::finished, [this](const QString &error) { m_finished = error; });
        QObject::connect(&m_recorder, &ScreenRecorder::restoreTokenIssued, [this](const QString &token) {
            m_tokens << token;
        });
    }

    void record(bool cursor, const QRect &screen = QRect(0, 0, 1280, 720), const QRect &area = QRect(0, 0, 640, 360),
                const QList<ScreenRecorder::Screen> &screens = {})
    {
        m_steps.clear();
        m_refused.reset();
        m_finished.reset();
        // The last token handed out is passed back; on the first recording it is empty.
        const QString kept = m_tokens.isEmpty() ? QString() : m_tokens.last();
        m_recorder.record({screen, area, cursor, false, "unused.mov", kept, screens});
        // Waits up to 10 s for either signal.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_refused || m_finished; }, 10000));
        QTest::qWait(100);  // nothing more follows
    }

    // True once, within 5 s, the portal holds no session owned by this fixture's connection.
    bool ourSessionsClose() const
    {
        return QTest::qWaitFor([this] {
            const QList<FakeDesktopPortal::Session> sessions = m_portal->sessions().values();
            return std::none_of(sessions.cbegin(), sessions.cend(), [this](const FakeDesktopPortal::Session &session) {
                return session.owner == m_bus.baseService();
            });
        }, 5000);
    }

    // Declared first, so PATH is already empty when the recorder below is built; m_bus must also
    // come before m_recorder, which is constructed from it.
    ScopedEnvironment m_noEncoder{"PATH", ""};
    QDBusConnection m_bus = newConnection();
    ScreenCastRecorder m_recorder{m_bus};
    QStringList m_steps;
    std::optional<QString> m_refused;
    std::optional<QString> m_finished;
    QStringList m_tokens;  // as the recorder handed them out, the last one kept for the next recording
};


// The first recording asks for a monitor and hands out the desktop's restore token; the next one hands it back, so
// the desktop need not ask again, and gets a fresh one.
TEST_F(ScreenCastSession, SharesAMonitorStepByStepAndKeepsTheRestoreToken)
{
    // The rows run in order: the first has no kept token and must produce one, and the second
    // sends that token in restore_token and must get a different one back. cursor_mode 2 is asked
    // for with the pointer shown and 1 with it hidden; persist_mode is 2 in both.
    const struct {
        const char *what;
        bool cursor;
        uint cursorMode;
        bool tokenKept;
    } cases[] = {
        {"first recording, pointer shown", true, 2, false},
        {"next recording, pointer hidden", false, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString kept = m_tokens.isEmpty() ? QString() : m_tokens.last();
        ASSERT_EQ(kept.isEmpty(), !c.tokenKept);

        record(c.cursor);

        EXPECT_EQ(m_steps, screenCastSteps);
        QVariantMap expected{{"types", 1u}, {"multiple", false}, {"cursor_mode", c.cursorMode}, {"persist_mode", 2u}};
        if (c.tokenKept)
            expected.insert("restore_token", kept);
        EXPECT_EQ(m_portal->selectedSources, expected);
        ASSERT_FALSE(m_tokens.isEmpty());
        EXPECT_EQ(m_tokens.last(), m_portal->restoreToken);
        EXPECT_NE(m_portal->restoreToken, kept);
        EXPECT_FALSE(m_refused.has_value()) << m_refused->toStdString();
        // The encoder failing to start shows that the whole sharing succeeded.
        ASSERT_TRUE(m_finished.has_value());
        EXPECT_TRUE(m_finished->contains("gst-launch-1.0 (GStreamer) could not be started")) << m_finished->toStdString();
        EXPECT_TRUE(ourSessionsClose());
    }
    EXPECT_EQ(refusedSinceSetUp(), QStringList());
}

// Nothing is recorded when the desktop does not share the screen; the user is told why.
TEST_F(ScreenCastSession, RefusedSharingEndsWithTheReasonAndRecordsNothing)
{
    // A startResponse of 1 is the portal's answer for a declined request, so the steps end at
    // Start; with no ScreenCast interface, only GetAll is made. Only the missing back end adds to
    // the base fixture's refusals, by exactly one.
    const struct {
        const char *what;
        bool screenCast;
        uint startResponse;
        QStringList steps;
        const char *message;
        int refusals;
    } cases[] = {
        {"the user declines", true, 1, screenCastSteps.mid(0, 4),
         "The screen recording was not started: the request to share the screen was declined.", 0},
        {"no screen-cast back end", false, 0, {"GetAll"},
         "The desktop's portal offers no screen casting, which screen recording on Wayland needs: no interface "
         "org.freedesktop.portal.ScreenCast\n\nInstall the portal back end of your desktop, for example "
         "xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr.",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_portal->screenCast = c.screenCast;
        m_portal->startResponse = c.startResponse;
        const qsizetype refusals = refusedSinceSetUp().size();

        record(true);

        EXPECT_EQ(m_steps, c.steps);
        EXPECT_EQ(m_refused, std::optional<QString>(c.message));
        EXPECT_FALSE(m_finished.has_value()) << "an encoder was started";
        EXPECT_FALSE(m_recorder.isRecording());
        // No token is handed out when sharing is refused.
        EXPECT_TRUE(m_tokens.isEmpty());
        EXPECT_EQ(refusedSinceSetUp().size() - refusals, c.refusals) << refusedSinceSetUp().join("; ").toStdString();
        EXPECT_TRUE(ourSessionsClose());
    }
}

// The recording follows the area's monitor: a kept answer or the user may share another one, and then the desktop is
// asked once more, without the kept answer; a second wrong answer is named to the user.
TEST_F(ScreenCastSession, RecordsTheMonitorOfTheAreaAskingAgainOnceForIt)
{
    const QRect first(0, 0, 1280, 720);
    const QRect second(1280, 0, 1024, 768);
    // Two monitors side by side; the area at (1300, 100) lies on the second.
    const QList<ScreenRecorder::Screen> screens{{"HEADLESS-1", first, first}, {"HEADLESS-2", second, second}};
    // A first sharing that stops after Start, then a complete second one beginning with GetAll.
    const QStringList twice = screenCastSteps.mid(0, 4) + screenCastSteps;
    // shared lists what the fake shares on each request in turn; a match may come by size alone
    // when the portal places the monitor at 0,0. A wrong monitor ends that session and the
    // recorder asks once more. A second wrong answer stops after the second Start, without opening
    // the stream, and the refusal names both monitors.
    const struct {
        const char *what;
        QList<QRect> shared;
        QStringList steps;
        const char *refusal;
    } cases[] = {
        {"the area's monitor", {second}, screenCastSteps, nullptr},
        {"a portal that places every monitor at 0,0", {QRect(QPoint(0, 0), second.size())}, screenCastSteps, nullptr},
        {"another monitor, then the area's", {first, second}, twice, nullptr},
        {"another monitor twice", {first, first}, twice.mid(0, 8),
         "The desktop shares the monitor HEADLESS-1, but the area to record is on HEADLESS-2. Start the recording "
         "again and choose HEADLESS-2 when the desktop asks which monitor to share."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_portal->sharedMonitors = c.shared;

        record(true, second, QRect(1300, 100, 400, 300), screens);

        EXPECT_EQ(m_steps, c.steps);
        // Whenever a second request was made, it must not carry the kept token, since the kept
        // answer chose the wrong monitor.
        if (c.steps.size() > screenCastSteps.size()) {
            EXPECT_FALSE(m_portal->selectedSources.contains("restore_token")) << "asked again with the kept answer";
        }
        if (c.refusal) {
            EXPECT_EQ(m_refused, std::optional<QString>(c.refusal));
            EXPECT_FALSE(m_finished.has_value()) << "an encoder was started";
        } else {
            EXPECT_FALSE(m_refused.has_value()) << m_refused->toStdString();
            ASSERT_TRUE(m_finished.has_value());
            EXPECT_TRUE(m_finished->contains("gst-launch-1.0 (GStreamer) could not be started"));
        }
        EXPECT_FALSE(m_recorder.isRecording());
        EXPECT_TRUE(ourSessionsClose());
    }
    EXPECT_EQ(refusedSinceSetUp(), QStringList());
}

}  // namespace
