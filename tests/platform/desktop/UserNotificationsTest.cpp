#include "platform/desktop/UserNotifications.h"
#include "tests/support/TestPeers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Shown
{
    QString application;
    QString icon;
    QString title;
    QString text;
    QVariantMap hints;
};

// Stands in for the desktop's notification daemon on the test's session bus. It answers only when told to, so a
// sender that waits for the answer is caught.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    void answerAll(QDBusConnection bus)
    {
        // Each held call is answered with the current number of recorded notifications as its id,
        // and no test checks those ids.
        for (const QDBusMessage &call : std::as_const(m_unanswered))
            bus.send(call.createReply(static_cast<uint>(shown.size())));
        m_unanswered.clear();
    }

    QList<Shown> shown;

public slots:
    uint Notify(const QString &application, uint replacesId, const QString &icon, const QString &title,
                const QString &text, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        shown.append({application, icon, title, text, hints});
        // With a delayed reply Qt does not send the return value, so the message is kept for
        // answerAll to reply to later.
        setDelayedReply(true);
        m_unanswered << message();
        return 0;
    }

private:
    QList<QDBusMessage> m_unanswered;
};

const QString serverConnection = QStringLiteral("fake-notification-server");

class UserNotificationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PEER(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                          "the session bus (DBUS_SESSION_BUS_ADDRESS)");
        // A connection of its own, named so that TearDown can find and close it.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, serverConnection);
        ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
        if (!bus.registerService("org.freedesktop.Notifications"))
            GTEST_SKIP() << "another notification server owns the name on this bus";
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &m_server, QDBusConnection::ExportAllSlots));
    }

    void TearDown() override
    {
        // Pending calls are answered before disconnecting, so no sender is left waiting for a
        // reply.
        m_server.answerAll(QDBusConnection(serverConnection));
        QDBusConnection::disconnectFromBus(serverConnection);
    }

    FakeNotificationServer m_server;
};

}

TEST_F(UserNotificationsTest, TitleAndTextArriveUnderTheApplicationNameWithItsDesktopEntry)
{
    QGuiApplication::setDesktopFileName("ferrywing-test");
    const QList<std::pair<QString, QString>> notifications = {
        {"Upload complete", "The link to a.png was copied to the clipboard."},
        {"Hochgeladen ✓", "Bild „Straße“ & <b>nicht fett</b>.png"},
        {"Upload failed", ""},
    };
    std::atomic_bool workerDone = false;
    std::thread worker([&] {
        UserNotifications::deliver("From a worker", "queued upload");
        workerDone = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return workerDone.load(); }, 2000)) << "the sender waited for an answer";
    worker.join();
    for (const auto &[title, text] : notifications)
        UserNotifications::deliver(title, text);

    // Other test programs on the shared bus send under their own names.
    QList<Shown> ours;
    const auto collectOurs = [&] {
        ours.clear();
        for (const Shown &shown : std::as_const(m_server.shown)) {
            if (shown.application == QCoreApplication::applicationName())
                ours << shown;
        }
        // One from the worker plus one for each listed notification, four in all.
        return ours.size() == notifications.size() + 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(collectOurs, 5000)) << ours.size();
    EXPECT_EQ(ours.first().title, "From a worker");
    for (qsizetype i = 0; i < notifications.size(); ++i) {
        EXPECT_EQ(ours[i + 1].title, notifications[i].first);
        EXPECT_EQ(ours[i + 1].text, notifications[i].second);
    }
    for (const Shown &shown : std::as_const(ours)) {
        EXPECT_EQ(shown.icon, "ferrywing-test");
        EXPECT_EQ(shown.hints.value("desktop-entry").toString(), "ferrywing-test");
    }
}

#include "UserNotificationsTest.moc"
