/*
 * Runs the connection test for the SSH connection through TestAndDeleteFrame in several arranged
 * situations and compares the progress reports it posts, in order, with the expected list. Each
 * case resets the fixture with SetUp, applies its arrangement and waits for the test to finish. It
 * then checks that no alert was raised, that the remote folder holds one test-connection HTML file
 * after a success and none otherwise, and that a success leaves that file's URL on the pasteboard.
 * Cases that reach the sshd peer are recorded as missing when it is not running; the others use an
 * unreachable or altered connection.
 */
#include "connectors/ssh/SshFields.h"
#include "core/CoreSettings.h"
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "core/CoreStrings.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/TestPeers.h"
#include "tests/support/upload/ConnectionTestReport.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/UploadStrings.h"

#include <QDir>

#include <functional>

namespace {

const QString credentialsFound = QStringLiteral("Credentials found...");

using Report = ConnectionTestReport;

// One table row: what names the trace, arrange runs after SetUp, reports is the full expected
// sequence in order, and needsPeer set to false lets the row run without the sshd peer.
struct TestCase
{
    const char *what;
    std::function<void()> arrange;
    QList<Report> reports;
    bool needsPeer = true;
};

}

class SshConnectionTestTest : public SshTransportFixture
{
protected:
    QList<Report> reports() const
    {
        return ConnectionTestReport::fromPosted(posted(UploadStrings::testProgressNotification));
    }

    QStringList testFiles() const
    {
        return QDir(m_remoteFolder).entryList({QStringLiteral("test-connection-*.html")}, QDir::Files);
    }
};

TEST_F(SshConnectionTestTest, ReportsEachStepInOrder)
{
    const Report step{QStringLiteral("step"), credentialsFound};
    const TestCase cases[] = {
        {"success",
         [] {},
         {step,
          {QStringLiteral("success"),
           QStringLiteral("Ferrywing was successfully able to upload the test file. An URL has been copied to your "
                          "clipboard. Please make sure you can access the file by opening the URL.")}}},
        {"wrong password",
         [] { setPassword(QStringLiteral("not-the-password")); },
         {step,
          {QStringLiteral("failure"),
           QStringLiteral("Ferrywing was unable to authenticate with the given server. Make sure you supplied the "
                          "correct SSH password in the settings, and keyboard-interactive/password authentication is "
                          "enabled on the server."),
           true}}},
        {"host key changed",
         [] { recordOtherHostKey(); },
         {step,
          {QStringLiteral("failure"),
           QStringLiteral("The host key for 127.0.0.1 has changed. For security reasons, Ferrywing will no longer "
                          "upload to this host until this issue is resolved. Check the User Guide for more "
                          "information.")}}},
        {"missing credentials",
         [] {
             QVariantMap connection = unreachableConnection();
             connection.remove(SshFields::savePath);
             useConnection(connection);
         },
         {{QStringLiteral("failure"), QStringLiteral("Please enter all required credentials first.")}},
         false},
        {"offline",
         [] {
             useConnection(unreachableConnection());
             setOnline(false);
         },
         {{QStringLiteral("failure"), QStringLiteral("There seems to be no Internet connection available right now.")}},
         false},
        {"upload running",
         [] {
             // With isUploading set, only the first step is posted and no outcome, so the row's
             // last report is the step and succeeded comes out false.
             useConnection(unreachableConnection());
             UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);
         },
         {step},
         false},
        {"type without a test", [] {
             QVariantMap connection = fakeConnection(QString::fromLatin1(sshKey));
             // A connection of another upload type: as with a running upload, only the first step
             // is expected.
             connection.insert(CoreStrings::uploadMethod, QStringLiteral("fwcloud"));
             useConnection(connection);
         },
         {step}, false},
    };
    for (const TestCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsPeer && !SshPeer::isRunning()) {
            TestPeers::missing("the sshd peer (FW_TEST_SSH_PORT)");
            continue;
        }
        // SetUp and TearDown are called by hand around each row, so every case starts from a fresh
        // fixture inside this single test.
        SetUp();
        c.arrange();
        waitUntilDone(TestAndDeleteFrame::testConnectionWith(QString::fromLatin1(sshKey)));
        EXPECT_EQ(reports(), c.reports);
        EXPECT_TRUE(alerts().isEmpty());
        // Every row lists at least one report, so last() always has an element.
        const bool succeeded = c.reports.last().state == QLatin1String("success");
        if (SshPeer::isRunning()) {
            // A failure must leave no test file behind, and a success exactly one.
            EXPECT_EQ(testFiles().size(), succeeded ? 1 : 0);
        }
        if (succeeded) {
            // value(0) yields an empty name when no file exists, so the comparison fails instead
            // of reading past the list.
            EXPECT_EQ(Pasteboard::string(), QString::fromLatin1(baseUrl) + testFiles().value(0));
        }
        TearDown();
    }
}
