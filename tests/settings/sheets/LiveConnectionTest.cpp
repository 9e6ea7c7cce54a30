/*
 * Drives the server editor's connection test against a live SSH daemon on loopback, whose port,
 * user, home folder, password and keys come from TestEnvironment peers. SetUp wires the SSH
 * transport and the test frame and forces the network to reachable before any click, so the
 * editor's Test button runs a real upload. fillServerFields chooses the scp type and fills the
 * fields that do not change. testWithPassword types a password, runs the test, waits for the sheet
 * to end and returns its progress text. The key test loops over cases, saving each one and waiting
 * for the keychain before it tests, then reopens the editor for the next case.
 */
#include "tests/settings/PrefsFixture.h"

#include "connectors/ssh/QVSSHTransport.h"
#include "core/connections/ConnectionFields.h"
#include "platform/network/Reachability.h"
#include "platform/security/Keychain.h"
#include "settings/panes/QVSettings_ServerViewController.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/TestAndDeleteFrame.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The editor's connection test against the loopback sshd of ./test.sh, under Xvfb.
class LiveConnectionTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        // Only the Xvfb run sets this variable to 1; elsewhere the whole suite is skipped before
        // the fixture builds anything.
        if (qEnvironmentVariable("FW_PREFS_XVFB") != "1")
            GTEST_SKIP() << "runs as prefs_live_ssh under Xvfb";
        SKIP_WITHOUT_PEER(!TestEnvironment::peer("FW_TEST_SSH_PORT").isEmpty(), "the sshd peer (FW_TEST_SSH_PORT)");
        // The base SetUp runs only after both skips, so a skipped run never opens the preferences.
        PrefsFixture::SetUp();
        // What the application wires at start-up: the SSH transport and the test frame.
        ConnectorRegistry::shared().setTransport(ConnectionFields::Type::scp, std::make_shared<QVSSHTransport>());
        // The fixture's tester is pointed at the test frame's real connection test.
        tester = &TestAndDeleteFrame::testConnectionWith;
        // Reachability is forced to WAN and the delegate is told at once, so the editor sees a
        // reachable network before the first test.
        Reachability::shared().forceStatus(Reachability::Status::ReachableViaWan);
        delegate.reachabilityCheck();
    }

    void fillServerFields()
    {
        click("scpButton");
        type("hostname", "127.0.0.1:" + TestEnvironment::peer("FW_TEST_SSH_PORT"));
        type("username", TestEnvironment::peer("FW_TEST_SSH_USER"));
        type("savePath", TestEnvironment::peer("FW_TEST_SSH_HOME"));
        type("url", "http://127.0.0.1/files");
    }

    QString testWithPassword(const QString &password)
    {
        type("password", password);
        click("testConnection");
        const auto close = find<QPushButton>("closeTestConnection");
        // An enabled close button is taken as the end of the run, success or failure; the wait
        // allows 60 seconds, and a timeout fails the expectation but the text shown is still read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return close->isEnabled(); }, 60000));
        const QString result = find<QLabel>("progressText")->text();
        // Closing the sheet leaves the editor ready for the next click on Test.
        click("closeTestConnection");
        return result;
    }
};

TEST_F(LiveConnectionTest, theEditorsTestSucceedsThenFailsWithAWrongPassword)
{
    fillServerFields();

    EXPECT_EQ(testWithPassword(TestEnvironment::peer("FW_TEST_SSH_PASSWORD")),
              "Ferrywing was successfully able to upload the test file. An URL has been copied to your clipboard. "
              "Please make sure you can access the file by opening the URL.");
    // A success leaves the original-error label empty.
    EXPECT_TRUE(find<QLabel>("originalError")->text().isEmpty());

    // Only the password differs from the first run, so the failure comes from it alone.
    const QString failure = testWithPassword("wrong password");
    EXPECT_TRUE(failure.startsWith("Ferrywing was unable to authenticate with the given server.")) << failure.toStdString();
}

// A private key alone, as users keep them: typed into "Private key path" or chosen, without its .pub beside it. A
// failure says why: the file, the pass phrase or the server.
TEST_F(LiveConnectionTest, aPrivateKeyAloneAuthenticatesOrTheTestSaysWhy)
{
    // The beginning shared by the success cases; progress texts are compared with startsWith.
    const QString succeeded = "Ferrywing was successfully able to upload the test file.";
    struct Case
    {
        const char *name;
        QString key;  // copied alone into a folder of its own; empty: the path as it is
        QString path;
        QString password;
        QString progressText;  // its beginning
        QString originalError;  // contained in it
    };
    QTemporaryDir keys;
    // Each key is copied alone into the temporary folder under its own file name, without its
    // .pub; QFile::copy does not overwrite, so the cases naming the same key share the first copy.
    const auto alone = [&](const QString &key) {
        const QString copy = keys.filePath(QFileInfo(key).fileName());
        QFile::copy(key, copy);
        return copy;
    };
    const QString passPhrase = TestEnvironment::peer("FW_TEST_SSH_KEY_PASS_PHRASE");
    // The last four characters of the peer value are cut off, and the file named by the rest is
    // given as a user key the server refuses.
    const QString hostKey = TestEnvironment::peer("FW_TEST_SSH_HOST_KEY").chopped(4);
    const QList<Case> cases = {
        {"a key without pass phrase", alone(TestEnvironment::peer("FW_TEST_SSH_KEY")), {}, {}, succeeded, {}},
        {"a key with its pass phrase", alone(TestEnvironment::peer("FW_TEST_SSH_KEY_PASS")), {}, passPhrase, succeeded,
         {}},
        {"a wrong pass phrase", alone(TestEnvironment::peer("FW_TEST_SSH_KEY_PASS")), {}, "wrong",
         "Ferrywing was unable to authenticate with the given server.", "the pass phrase is wrong"},
        {"a missing pass phrase", alone(TestEnvironment::peer("FW_TEST_SSH_KEY_PASS")), {}, {},
         "Ferrywing was unable to authenticate with the given server.", "it needs its pass phrase"},
        {"a key the server refuses", alone(hostKey), {}, {},
         "Ferrywing was unable to authenticate with the given server.", "The server refused the key"},
        {"a file that cannot be read", {}, "/nonexistent/id_ed25519", {}, "Unable to access key pair.",
         "/nonexistent/id_ed25519"},
    };
    fillServerFields();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty key means the case gives its path as typed, here one whose folder does not
        // exist.
        type("keyPath", c.key.isEmpty() ? c.path : c.key);
        // The keyring stores the pass phrase after the save has returned: the test reads it once it is there.
        type("password", c.password);
        // Saving writes the connection; the keychain account is built from the selected
        // connection's key.
        click("saveButton");
        const QString account = "connection-" + server().getSelectedConnection().key() + "-scp";
        // Waits up to 10 seconds until the keychain holds exactly this case's pass phrase, empty
        // included, so a test never runs with the previous case's.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Keychain::shared().password("Ferrywing", account).secret == c.password; }, 10000));
        // The password field carries the pass phrase in these cases.
        EXPECT_TRUE(testWithPassword(c.password).startsWith(c.progressText));
        EXPECT_TRUE(find<QLabel>("originalError")->text().contains(c.originalError))
            << find<QLabel>("originalError")->text().toStdString();
        // Reopens the saved connection, so the next case types into the same editor.
        server().editConnection();
    }

    // Chosen instead of typed.
    type("keyPath", QString());
    click("privateKey");
    // The ECDSA key is copied alone as well, then given to the file dialog.
    typeInto(find<QFileDialog>("keyFilePanel"), alone(TestEnvironment::peer("FW_TEST_SSH_KEY_ECDSA")));
    EXPECT_TRUE(testWithPassword(QString()).startsWith(succeeded));
}

}
