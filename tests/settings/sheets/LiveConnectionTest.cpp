#include "tests/settings/PrefsFixture.h"

#include "connectors/ssh/QVSSHTransport.h"
#include "core/connections/ConnectionFields.h"
#include "platform/network/Reachability.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"
#include "upload/QVTransportRegistry.h"
#include "upload/UploadEngine.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The editor's connection test against the loopback sshd of ./test.sh, under Xvfb.
class LiveConnectionTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("FW_PREFS_XVFB") != "1")
            GTEST_SKIP() << "runs as prefs_live_ssh under Xvfb";
        SKIP_WITHOUT_PEER(!TestEnvironment::peer("FW_TEST_SSH_PORT").isEmpty(), "the sshd peer (FW_TEST_SSH_PORT)");
        PrefsFixture::SetUp();
        // What the application wires at start-up: the SSH transport, and a fresh engine for each test.
        QVTransportRegistry::shared().add(ConnectionFields::Type::scp, std::make_shared<QVSSHTransport>());
        tester = [](const QString &key) { UploadEngine::create()->testConnectionWith(key); };
        Reachability::shared().forceStatus(Reachability::Status::ReachableViaWan);
        delegate.reachabilityCheck();
    }

    QString testWithPassword(const QString &password)
    {
        type("password", password);
        click("testConnection");
        const auto close = find<QPushButton>("closeTestConnection");
        EXPECT_TRUE(QTest::qWaitFor([&] { return close->isEnabled(); }, 60000));
        const QString result = find<QLabel>("progressText")->text();
        click("closeTestConnection");
        return result;
    }
};

TEST_F(LiveConnectionTest, theEditorsTestSucceedsThenFailsWithAWrongPassword)
{
    click("scpButton");
    type("hostname", "127.0.0.1:" + TestEnvironment::peer("FW_TEST_SSH_PORT"));
    type("username", TestEnvironment::peer("FW_TEST_SSH_USER"));
    type("savePath", TestEnvironment::peer("FW_TEST_SSH_HOME"));
    type("url", "http://127.0.0.1/files");

    EXPECT_EQ(testWithPassword(TestEnvironment::peer("FW_TEST_SSH_PASSWORD")),
              "Ferrywing was successfully able to upload the test file. An URL has been copied to your clipboard. "
              "Please make sure you can access the file by opening the URL.");
    EXPECT_TRUE(find<QLabel>("originalError")->text().isEmpty());

    const QString failure = testWithPassword("wrong password");
    EXPECT_TRUE(failure.startsWith("Ferrywing was unable to authenticate with the given server.")) << failure.toStdString();
}

}
