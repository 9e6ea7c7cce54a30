/*
 * Uploads a small file through the engine to real test sshd ports and checks both outcomes: on
 * success the remote file, its permissions, the upload-end record and the pasteboard; on failure
 * the single alert and the absence of a record and of a remote file. The table test re-runs the
 * fixture's SetUp and TearDown around each case, so keychain, known-hosts and connection changes
 * made by one case's arrange function are undone before the next. Other tests count keychain reads
 * across a reused session, pass a folder name full of shell characters, check the link escaping of
 * a non-ASCII name and abort a large transfer.
 */
#include "connectors/ssh/SshFields.h"
#include "connectors/ssh/SshSettings.h"
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/security/InMemoryKeychain.h"
#include "upload/UploadEvents.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <functional>

#include <sys/stat.h>

namespace Type = ConnectionFields::Type;

namespace {

// The alert message expected when the server cannot take the file, as in the missing-folder case.
const QString uploadFailed = QStringLiteral(
    "Unable to upload file to server. Please make sure the given directory exists and given user is allowed to "
    "create a file in that directory.");

// One row of the table test: a label for the trace, an optional change to the setup, and the
// expected alert message and start of its informative text.
struct UploadCase
{
    const char *what;
    // Changes the connection, the keychain or the known hosts before the upload.
    std::function<void(QVariantMap &connection)> arrange;
    // Empty: the upload succeeds.
    QString message;
    // Only a prefix is compared, because the text can go on with the server's own error message.
    QString informativeStart;
};

QString keyPath(const char *variable)
{
    return SshPeer::variable(variable);
}

// Counts keychain reads so a test can tell when the upload fetched the password again; writes are
// not counted.
class CountingKeychain : public InMemoryKeychain
{
public:
    KeychainResult read(const QString &service, const QString &account) override
    {
        ++reads;
        return InMemoryKeychain::read(service, account);
    }

    // Atomic, so it can be read from the test thread whatever thread the upload does its reads on.
    std::atomic<int> reads = 0;
};

// Puts the key file paths from the given environment variable into the bookmark fields as UTF-8
// bytes; the public key is the same path plus ".pub".
void useKeyFiles(QVariantMap &connection, const char *variable)
{
    connection.insert(QStringLiteral("privateKeyBookmark"), keyPath(variable).toUtf8());
    connection.insert(QStringLiteral("publicKeyBookmark"), (keyPath(variable) + QStringLiteral(".pub")).toUtf8());
}

}

class SshUploadTest : public SshTransportFixture
{
protected:
    // Uploads a small file to the connection as arranged and waits until the engine is done.
    QVariantMap uploadWith(const std::function<void(QVariantMap &)> &arrange)
    {
        QVariantMap connection = sshConnection();
        // The arrange function may be empty, as in the plain password case.
        if (arrange)
            arrange(connection);
        // Saved only after arranging, so the stored connection carries the case's changes.
        useConnection(connection);
        const QString item = writeFile(QStringLiteral("notes.txt"), "remote notes\n");
        waitUntilDone(upload(item, QString::fromLatin1(sshKey)));
        const QList<PostedNotification> ends = posted(CoreStrings::uploadEnd);
        return ends.isEmpty() ? QVariantMap() : ends.last().userInfo;
    }
};

TEST_F(SshUploadTest, EndsAsTheConnectionAllows)
{
    SKIP_WITHOUT_SSH_PEER();
    const QString passwordHint = QStringLiteral(
        "Unable to authenticate with server using password authentication. Make sure you supplied the correct SSH "
        "password in the settings, and keyboard-interactive/password authentication is enabled on the server.");
    // A typed or chosen key that is no regular file fails before anything reads it, and the uploads after it go on.
    QTemporaryDir local;
    // Opening a FIFO for reading blocks until something writes to it, so these cases show the key
    // is refused before any open.
    const QString fifo = local.filePath("id_fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Builds the expected informative text, for example "/dev/zero: file to open is a device, not
    // a regular file".
    const auto refusal = [](const QString &path, const char *kind) {
        return QStringLiteral("%1: file to open is %2, not a regular file").arg(path, kind);
    };
    // A key refusal comes first and a plain password upload right after it, so the table shows a
    // failing upload does not stop the next.
    const UploadCase cases[] = {
        {"a FIFO as the typed key", [&](QVariantMap &c) { c.insert(SshFields::keyPath, fifo); },
         QStringLiteral("Unable to access key pair."), refusal(fifo, "a FIFO")},
        {"password", {}, {}, {}},
        {"zeros as the typed key", [](QVariantMap &c) { c.insert(SshFields::keyPath, QStringLiteral("/dev/zero")); },
         QStringLiteral("Unable to access key pair."), refusal("/dev/zero", "a device")},
        {"a folder as the typed key", [&](QVariantMap &c) { c.insert(SshFields::keyPath, local.path()); },
         QStringLiteral("Unable to access key pair."), refusal(local.path(), "a directory")},
        {"a FIFO as the chosen public key",
         [&](QVariantMap &c) {
             useKeyFiles(c, "FW_TEST_SSH_KEY");
             // The private key is valid and only the public key is replaced, so the refusal has to
             // come from checking the public key.
             c.insert(QStringLiteral("publicKeyBookmark"), fifo.toUtf8());
         },
         QStringLiteral("Unable to access key pair."), refusal(fifo, "a FIFO")},
        {"keyboard-interactive only",
         [](QVariantMap &c) { c.insert(SshFields::hostname, SshPeer::hostText("FW_TEST_SSH_KBD_PORT")); },
         {},
         {}},
        {"a server without SFTP takes the file by SCP",
         [](QVariantMap &c) { c.insert(SshFields::hostname, SshPeer::hostText("FW_TEST_SSH_SCP_ONLY_PORT")); },
         {},
         {}},
        {"key without pass phrase",
         [](QVariantMap &c) {
             useKeyFiles(c, "FW_TEST_SSH_KEY");
             c.insert(SshFields::hostname, SshPeer::hostText("FW_TEST_SSH_PUBKEY_PORT"));
             // Deleting the password leaves the key as the only way to log in on the port that
             // takes public keys.
             setPassword({});
         },
         {},
         {}},
        {"key with pass phrase",
         [](QVariantMap &c) {
             useKeyFiles(c, "FW_TEST_SSH_KEY_PASS");
             // The pass phrase is stored where the connection's password goes, so the keychain
             // entry unlocks the key.
             setPassword(SshPeer::variable("FW_TEST_SSH_KEY_PASS_PHRASE"));
         },
         {},
         {}},
        {"wrong password", [](QVariantMap &) { setPassword(QStringLiteral("not-the-password")); }, passwordHint,
         QStringLiteral("Last error message received: ")},
        {"no password", [](QVariantMap &) { setPassword({}); },
         QStringLiteral("Unable to authenticate with server using keyboard-interactive/password authentication."),
         QStringLiteral("Please enter a password in the settings.")},
        {"unreadable key file",
         [](QVariantMap &c) {
             c.insert(QStringLiteral("privateKeyBookmark"), QByteArray("/nonexistent/id_ed25519"));
             c.insert(QStringLiteral("publicKeyBookmark"), QByteArray("/nonexistent/id_ed25519.pub"));
         },
         QStringLiteral("Unable to access key pair."), QStringLiteral("/nonexistent/id_ed25519")},
        {"host key changed", [](QVariantMap &) { recordOtherHostKey(); },
         QStringLiteral("The SSH host key has changed."), QStringLiteral("The host key for 127.0.0.1 has changed.")},
        {"host key changed, check switched off",
         [](QVariantMap &) {
             // Makes the known-hosts file hold the client's own public key for the server, which
             // does not match the server's key.
             recordOtherHostKey();
             SecureDefaults::shared().setValue(SshSettings::disableSSHHostKeyValidation, true);
         },
         {},
         {}},
        {"closed port", [](QVariantMap &c) { c.insert(SshFields::hostname, QStringLiteral("127.0.0.1:1")); },
         QStringLiteral("Unable to connect to server."),
         QStringLiteral("Make sure the hostname is correct, and you specified the correct SSH port if other than 22. "
                        "Last error message received: ")},
        {"missing remote folder",
         [](QVariantMap &c) { c.insert(SshFields::savePath, c.value(SshFields::savePath).toString() + "/no"); },
         uploadFailed, QStringLiteral("Last error message received: ")},
    };
    for (const UploadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp makes a new remote folder and resets the connection and password, undoing the
        // previous case's arrange step.
        SetUp();
        const QVariantMap record = uploadWith(c.arrange);
        const QString remoteFile = m_remoteFolder + QStringLiteral("/notes.txt");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).message.toStdString() << " / "
                                            << alerts().value(0).informativeText.toStdString();
            EXPECT_EQ(contentsOf(remoteFile), "remote notes\n");
            // The mask keeps Qt's User, Group and Other flags and drops the Owner flags; the
            // expected set is read and write for the user and read for group and others.
            EXPECT_EQ(QFileInfo(remoteFile).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser
                                                                         | QFile::ReadGroup | QFile::ReadOther);
            EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(), remoteFile);
            EXPECT_EQ(record.value(UploadStrings::uploadType).toString(), Type::scp);
            // baseUrl followed by the file name, as stored without a landing page.
            EXPECT_EQ(Pasteboard::string(), QStringLiteral("https://files.example.net/up/notes.txt"));
        } else {
            ASSERT_EQ(alerts().size(), 1);
            EXPECT_EQ(alerts().first().message, c.message);
            EXPECT_TRUE(alerts().first().informativeText.startsWith(c.informativeStart))
                << alerts().first().informativeText.toStdString();
            // A failed upload must post no record and leave no file behind.
            EXPECT_TRUE(record.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(remoteFile));
        }
        TearDown();
    }
}

// The session an upload leaves has logged in: the next upload over it needs no password, until one is saved.
TEST_F(SshUploadTest, UploadsOverAKeptSessionReadThePasswordOnlyOnceUntilOneIsSaved)
{
    SKIP_WITHOUT_SSH_PEER();
    auto counting = std::make_unique<CountingKeychain>();
    // The reference is taken before ownership passes to the Keychain and stays usable until the
    // backend is replaced at the end.
    const CountingKeychain &keychain = *counting;
    Keychain::shared().setBackend(std::move(counting));
    // Stored after the backend swap, so the password lives in the counting backend.
    setPassword(SshPeer::password());
    const auto uploadNamed = [this](const QString &name) {
        waitUntilDone(upload(writeFile(name, "notes\n"), QString::fromLatin1(sshKey)));
        return QFileInfo::exists(m_remoteFolder + QLatin1Char('/') + name);
    };

    EXPECT_TRUE(uploadNamed(QStringLiteral("first.txt")));
    EXPECT_TRUE(uploadNamed(QStringLiteral("second.txt")));
    // Two uploads cost a single read: the second reuses the session the first one left.
    EXPECT_EQ(keychain.reads, 1);

    // Saving a password makes the next upload read it again (the count goes to 2), and since it is
    // wrong, that upload fails.
    setPassword(QStringLiteral("not-the-password"));
    EXPECT_FALSE(uploadNamed(QStringLiteral("third.txt"))) << "the saved password must take effect at once";
    EXPECT_EQ(keychain.reads, 2);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_TRUE(alerts().first().message.startsWith(QStringLiteral("Unable to authenticate")))
        << alerts().first().message.toStdString();
    // Puts back a plain in-memory backend so later tests do not run against the counting one.
    Keychain::shared().setBackend(std::make_unique<InMemoryKeychain>());
}

// The folder name reaches the remote scp as one argument: nothing in it is run by the server's shell.
TEST_F(SshUploadTest, FolderNameIsNeverInterpretedByTheServer)
{
    SKIP_WITHOUT_SSH_PEER();
    // The quote and the $(...) would break or run through a shell; if run, the touch would create
    // "injected" in the peer's home, which is checked at the end.
    const QString folder = makeRemoteFolder(QStringLiteral("it's a $(touch injected) folder"));
    const QVariantMap record = uploadWith([&folder](QVariantMap &c) { c.insert(SshFields::savePath, folder); });
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(contentsOf(folder + QStringLiteral("/notes.txt")), "remote notes\n");
    EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(), folder + QStringLiteral("/notes.txt"));
    EXPECT_FALSE(QFileInfo::exists(SshPeer::home() + QStringLiteral("/injected")));
}

TEST_F(SshUploadTest, RecordKeepsTheLinkEscapedAndTheDirectLinkAsIs)
{
    SKIP_WITHOUT_SSH_PEER();
    const QString item = writeFile(QStringLiteral("Trip to Zürich.txt"), "snow");
    waitUntilDone(upload(item, QString::fromLatin1(sshKey)));
    ASSERT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
    const QVariantMap record = posted(CoreStrings::uploadEnd).first().userInfo;
    // The space becomes '-'. The direct link keeps 'ü' as is, while the url escapes its UTF-8
    // bytes as %C3%BC.
    EXPECT_EQ(record.value(UploadStrings::directUrl).toString(),
              QStringLiteral("https://files.example.net/up/Trip-to-Zürich.txt"));
    EXPECT_EQ(record.value(UploadStrings::url).toString(),
              QStringLiteral("https://files.example.net/up/Trip-to-Z%C3%BCrich.txt"));
    EXPECT_EQ(contentsOf(m_remoteFolder + QStringLiteral("/Trip-to-Zürich.txt")), "snow");
}

TEST_F(SshUploadTest, AbortStopsTheTransfer)
{
    SKIP_WITHOUT_SSH_PEER();
    // 64 MiB (67,108,864 bytes), large enough that a progress report arrives while the file is
    // still on its way.
    constexpr qint64 size = 64 * 1024 * 1024;
    const QString item = writeFile(QStringLiteral("large.bin"), QByteArray(size, 'x'));
    // The first progress report stands for the user pressing abort while the file is on its way.
    const NotificationCenter::Observer aborter =
        UploadEvents::onSetUploadPercentage([](double) { CoreEvents::abortUpload(); });
    waitUntilDone(upload(item, QString::fromLatin1(sshKey)));
    // An aborted upload posts no record, raises no alert and leaves no partial file on the server.
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
    EXPECT_TRUE(alerts().isEmpty()) << "the user stopped it: no alert of a failed upload";
    EXPECT_FALSE(QFileInfo::exists(m_remoteFolder + QStringLiteral("/large.bin")));
}
