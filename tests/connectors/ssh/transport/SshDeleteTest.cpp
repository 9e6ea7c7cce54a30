/*
 * Deletes uploaded files from the sshd peer through TestAndDeleteFrame::deleteUpload and checks
 * what stays, what goes and what the user is told. One test uploads a file and deletes it by the
 * uploadedTo path from the uploadEnd notification. The others upload to a port without SFTP, hold
 * the upload busy flag during a delete, feed paths outside or nested below the connection's
 * folder, or stop the delete before any server contact because a hostname is missing or the
 * network is offline. Tests that loop over rows call SetUp and TearDown for each row, so alerts,
 * posted notifications and the connection start fresh every time.
 */
#include "connectors/ssh/SshFields.h"
#include "core/CoreSettings.h"
#include "tests/connectors/ssh/SshPeer.h"
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "core/CoreStrings.h"
#include "platform/plist/UserDefaults.h"
#include "upload/status/UploadBusyFlag.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString deleted = QStringLiteral("The shared file has been successfully deleted from the server.");
const QString notDeleted = QStringLiteral("The shared file could not be deleted from the server.");

}

class SshDeleteTest : public SshTransportFixture
{
protected:
    void deleteUpload(const QString &uploadedTo)
    {
        // The frame takes a list of paths; the single path is wrapped in a braced list, and the
        // call blocks until the engine is done.
        waitUntilDone(TestAndDeleteFrame::deleteUpload({uploadedTo}, QString::fromLatin1(sshKey)));
    }
};

TEST_F(SshDeleteTest, RemovesAnUploadedFile)
{
    SKIP_WITHOUT_SSH_PEER();
    const QString item = writeFile(QStringLiteral("report.txt"), "quarterly");
    waitUntilDone(upload(item, QString::fromLatin1(sshKey)));
    ASSERT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
    const QVariantMap record = posted(CoreStrings::uploadEnd).first().userInfo;
    const QString uploadedTo = record.value(UploadStrings::uploadedTo).toString();
    // The server path is checked with QFileInfo directly, so the peer's folder is visible to the
    // test as a local path.
    ASSERT_TRUE(QFileInfo::exists(uploadedTo));

    deleteUpload(uploadedTo);
    EXPECT_FALSE(QFileInfo::exists(uploadedTo));
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(delivered().contains(DeliveredNotification{QStringLiteral("Success"), deleted}));
    ASSERT_FALSE(posted(CoreStrings::setStatus).isEmpty());
    EXPECT_EQ(posted(CoreStrings::setStatus).last().userInfo.value(UploadStrings::text).toString(),
              QStringLiteral("Successfully deleted!"));
}

// An upload reaches a server without SFTP over SCP; its delete cannot, and says so.
TEST_F(SshDeleteTest, AServerWithoutSftpSaysWhyTheFileStays)
{
    SKIP_WITHOUT_SSH_PEER();
    QVariantMap connection = sshConnection();
    // Only the host changes, to the SCP-only port: the upload gets through, while the delete needs
    // SFTP.
    connection.insert(SshFields::hostname, SshPeer::hostText("FW_TEST_SSH_SCP_ONLY_PORT"));
    useConnection(connection);
    waitUntilDone(upload(writeFile(QStringLiteral("report.txt"), "quarterly"), QString::fromLatin1(sshKey)));
    ASSERT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
    const QString uploadedTo =
        posted(CoreStrings::uploadEnd).first().userInfo.value(UploadStrings::uploadedTo).toString();

    deleteUpload(uploadedTo);
    // The file must remain, and a single alert must explain why, naming the SFTP subsystem.
    EXPECT_TRUE(QFileInfo::exists(uploadedTo));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, notDeleted);
    EXPECT_TRUE(alerts().first().informativeText.startsWith(
        QStringLiteral("Ferrywing deletes files over SFTP, and the server did not start it (")))
        << alerts().first().informativeText.toStdString();
    EXPECT_TRUE(alerts().first().informativeText.contains(QStringLiteral("SFTP subsystem")))
        << alerts().first().informativeText.toStdString();
}

// A delete takes no busy flag, so it must leave alone the one of an upload running meanwhile.
TEST_F(SshDeleteTest, LeavesTheBusyFlagOfARunningUploadAlone)
{
    SKIP_WITHOUT_SSH_PEER();
    waitUntilDone(upload(writeFile(QStringLiteral("report.txt"), "quarterly"), QString::fromLatin1(sshKey)));
    ASSERT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
    const QString uploadedTo = posted(CoreStrings::uploadEnd).first().userInfo.value(UploadStrings::uploadedTo).toString();
    // acquire returns 0 while the flag is held, so a nonzero value means this test now holds it,
    // standing in for a running upload.
    const quint64 running = UploadBusyFlag::acquire();
    ASSERT_NE(running, 0u);

    deleteUpload(uploadedTo);
    const QString next = writeFile(QStringLiteral("next.txt"), "next");
    // With the flag still held, this upload is queued rather than run: the queue then holds next
    // and isUploading stays true.
    waitUntilDone(upload(next, QString::fromLatin1(sshKey)));
    // Both values are read before the flag is released, so they show the state while it is still
    // held.
    const bool uploading = UserDefaults::standard().boolValue(CoreSettings::isUploading.key);
    const QVariantList queue = UserDefaults::standard().object(CoreSettings::queue.key).toList();
    UploadBusyFlag::releaseLater(running);
    flushMainThread();

    EXPECT_FALSE(QFileInfo::exists(uploadedTo));
    EXPECT_TRUE(uploading);
    EXPECT_EQ(queue, QVariantList{next});
    // Only the first upload has ended; the queued one has posted nothing.
    EXPECT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
}

// Whatever the history record says, only an entry directly inside the connection's folder can go.
TEST_F(SshDeleteTest, RemovesNothingOutsideTheConnectionsFolder)
{
    SKIP_WITHOUT_SSH_PEER();
    // A folder beside the connection's folder whose name contains the connection folder's name.
    const QString outside = makeRemoteFolder(QStringLiteral("outside-") + QDir(m_remoteFolder).dirName());
    const QString victim = outside + QStringLiteral("/victim.txt");
    const QString nested = makeRemoteFolder(QDir(m_remoteFolder).dirName() + QStringLiteral("/nested"));
    const QString nestedVictim = nested + QStringLiteral("/victim.txt");
    for (const QString &path : {victim, nestedVictim}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Targets: the outside file by absolute path, the same file reached by climbing out with "..",
    // the connection's folder with and without a trailing slash, a file one level deeper, and a
    // relative path. Each must raise one notDeleted alert and leave both victims and the folder in
    // place.
    const QString targets[] = {
        victim,
        m_remoteFolder + QStringLiteral("/../") + QFileInfo(outside).fileName() + QStringLiteral("/victim.txt"),
        m_remoteFolder,
        m_remoteFolder + QStringLiteral("/"),
        nestedVictim,
        QFileInfo(outside).fileName() + QStringLiteral("/victim.txt"),
    };
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        SetUp();
        deleteUpload(target);
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts().first().message, notDeleted);
        EXPECT_TRUE(QFileInfo::exists(victim));
        EXPECT_TRUE(QFileInfo::exists(nestedVictim));
        EXPECT_TRUE(QFileInfo::exists(m_remoteFolder));
        TearDown();
    }
}

TEST_F(SshDeleteTest, FrameStopsBeforeTheServer)
{
    struct Case
    {
        const char *what;
        bool online;
        QString message;
        QString informativeText;
        QList<DeliveredNotification> notifications;
    };
    const QString noNetwork = QStringLiteral("There seems to be no Internet connection available right now.");
    const Case cases[] = {
        {"missing credentials", true, QStringLiteral("Required credentials are missing."),
         QStringLiteral("It seems you have not yet entered all required information in the Connection preferences."),
         {}},
        {"offline", false, noNetwork,
         QStringLiteral("Ferrywing requires a working Internet connection to delete files from your server."),
         {{QStringLiteral("Error"), noNetwork}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        QVariantMap connection = unreachableConnection();
        // The online row removes the hostname, so the credentials check stops it; the offline row
        // keeps a complete but unreachable connection, so only the network check can stop it.
        if (c.online)
            connection.remove(SshFields::hostname);
        useConnection(connection);
        setOnline(c.online);
        deleteUpload(QStringLiteral("/srv/www/file.txt"));
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts().first().message, c.message);
        EXPECT_EQ(alerts().first().informativeText, c.informativeText);
        // Only the offline row also delivers an Error notification; neither row may post a status,
        // which shows that no server step began.
        EXPECT_EQ(delivered(), c.notifications);
        EXPECT_TRUE(posted(CoreStrings::setStatus).isEmpty());
        TearDown();
    }
}
