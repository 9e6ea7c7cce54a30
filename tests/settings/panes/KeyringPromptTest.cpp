/*
 * Checks that saving a connection while the keyring holds back its answer keeps the interface
 * running and shows it is busy. SetUp starts a delaying Secret Service and points the process's
 * session bus at it before the fixture starts, then puts a Secret Service backend into the
 * keychain. TearDown puts the usual test backends back.
 */
#include "tests/settings/PrefsFixture.h"

#include "platform/security/Keychain.h"
#include "platform/security/SecretServiceKeychain.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "tests/support/DelayingSecretService.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace {

// The editor against the keyring of ./test.sh, through a stand-in that answers a save only after a while, as the
// keyring does while its unlock prompt waits for the user. Runs as prefs_keyring_prompt: the process has to meet the
// stand-in's bus before anything uses the session bus.
class KeyringPromptTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        // Only runs when the environment asks for it.
        if (qEnvironmentVariable("FW_PREFS_KEYRING_PROMPT") != "1")
            GTEST_SKIP() << "runs as prefs_keyring_prompt";
        SKIP_WITHOUT_PEER(!TestEnvironment::peer("FW_TEST_SECRET_SERVICE").isEmpty(), "the Secret Service (FW_TEST_SECRET_SERVICE)");
        const QString failure = service.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // Set before PrefsFixture::SetUp so that everything the fixture starts talks to the
        // delaying service, not to the usual session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", service.busAddress().toUtf8());
        PrefsFixture::SetUp();
        Keychain::shared().setBackend(std::make_unique<SecretServiceKeychain>(std::chrono::milliseconds(200)));
    }

    void TearDown() override
    {
        PrefsFixture::TearDown();
        TestEnvironment::installTestBackends();
    }

    // Built with the original bus address before SetUp changes it, holding back each answer for 3
    // s.
    DelayingSecretService service{qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), std::chrono::seconds(3)};
};

TEST_F(KeyringPromptTest, aSaveWaitsForThePromptWhileTheEditorShowsItIsBusy)
{
    click("scpButton");
    const QString key = list().connectionAt(0).value("key").toString();
    type("hostname", "files.example.com");
    type("username", "deploy");
    type("password", "typed while the keyring asks");
    type("savePath", "/var/www");
    type("url", "https://files.example.com");
    int ticks = 0;
    bool busyShown = false;
    QTimer watcher;
    // Ticks only advance while the event loop runs. busyShown latches once the busy indicator
    // shows at the same time as the close button is disabled.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++ticks;
        busyShown = busyShown
            || (find("keychainBusy")->isVisible() && !find<QPushButton>("closeEditConnection")->isEnabled());
    });
    watcher.start(50);

    click("saveButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return busyShown && !find("keychainBusy")->isVisible(); }, 10000));

    EXPECT_EQ(service.heldBack(), 1);
    // At 50 ms a tick, 20 ticks mean at least 1 s of the 3 s hold went by with the event loop
    // still running.
    EXPECT_GE(ticks, 20) << "the interface stood still while the keyring was asking";
    EXPECT_TRUE(busyShown);
    EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).message.toStdString();
    EXPECT_FALSE(find("keychainBusy")->isVisible());
    EXPECT_TRUE(find<QPushButton>("closeEditConnection")->isEnabled());
    const QString account = "connection-" + key + "-scp";
    EXPECT_EQ(Keychain::shared().password("Ferrywing", account).secret, "typed while the keyring asks");
    // Removes the saved password from the keyring afterwards.
    Keychain::shared().deletePassword("Ferrywing", account);
}

}
