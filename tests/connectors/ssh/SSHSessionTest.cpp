/*
 * Tests one SSH session through its steps against live test servers: connect, check the host key
 * against a known-hosts file, authenticate, and upload. A parameterized suite runs one case per
 * authentication method or failure, reading ports, key paths and secrets from environment
 * variables through SshPeer. Host-key tests prepare a known-hosts file, connect, and compare the
 * file afterwards to check that only a new host is appended. Connection tests use local TCP
 * listeners that refuse or never answer. Text tests build errors directly to check the alerts a
 * user sees.
 */
#include "connectors/ssh/QVSSHSession.h"
#include "tests/support/TestFiles.h"
#include "tests/connectors/ssh/SshPeer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>

using Kind = QVSSHError::Kind;

namespace {

// Gives the marker "<missing>" when the file cannot be opened, so an absent file compares like any
// content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct AuthenticationCase
{
    const char *name;
    const char *portVariable;
    // A key variable authenticates by key files, else by password.
    const char *keyVariable;
    // Either a literal secret or one of the placeholders "<password>" and "<pass phrase>", which
    // the test replaces with values from the environment.
    QString secret;
    // The error kind expected after authenticating; Kind::None means it succeeds.
    Kind expected;
    // Whether the server offered the method; checked only when the expected kind is NotAuthorized.
    bool offered;
    // Text that lastError must contain; an empty text matches any message.
    const char *inLastError;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const AuthenticationCase &c, std::ostream *out)
{
    *out << c.name;
}

class AuthenticationTest : public testing::TestWithParam<AuthenticationCase>
{
protected:
    QTemporaryDir local;

    // A key variable that starts with '/' is itself the private key path, which lets a case name a
    // file that does not exist. Otherwise the path comes from the environment. The public key is
    // taken from the private path plus ".pub".
    static bool authenticate(QVSSHSession &session, const AuthenticationCase &c, const QString &secret)
    {
        if (!c.keyVariable) {
            return session.authenticateByPassword(secret);
        }
        const QString privateKey = QString(c.keyVariable).startsWith('/') ? QString(c.keyVariable)
                                                                          : SshPeer::variable(c.keyVariable);
        return session.authenticateByKeyFiles(privateKey + ".pub", privateKey, secret);
    }
};


TEST_P(AuthenticationTest, AuthorizesAndUploadsOrSaysWhy)
{
    SKIP_WITHOUT_SSH_PEER();
    const AuthenticationCase &c = GetParam();
    // Resolves the placeholders; any other text, including an empty one, is used as the secret
    // itself.
    const QString secret = c.secret == "<password>" ? SshPeer::password()
        : c.secret == "<pass phrase>"               ? SshPeer::variable("FW_TEST_SSH_KEY_PASS_PHRASE")
                                                    : c.secret;
    QVSSHSession session(SshPeer::hostText(c.portVariable), SshPeer::user());
    ASSERT_TRUE(session.connect()) << session.error().lastError().toStdString();
    ASSERT_TRUE(session.checkHostKey(local.filePath("knownHosts")));

    const bool authorized = authenticate(session, c, secret);

    // Success must agree three ways: the return value, isAuthorized and the error kind.
    EXPECT_EQ(authorized, c.expected == Kind::None);
    EXPECT_EQ(session.isAuthorized(), c.expected == Kind::None);
    EXPECT_EQ(session.error().kind(), c.expected);
    if (c.expected == Kind::NotAuthorized) {
        EXPECT_EQ(session.error().methodOffered(), c.offered);
    }
    EXPECT_TRUE(session.error().lastError().contains(c.inLastError)) << session.error().lastError().toStdString();
    // Only an authorized session uploads. The case name becomes the file's content, so a mix-up
    // between cases shows. The upload is read back through the local file system at the remote
    // path.
    if (authorized) {
        const QString localFile = local.filePath("upload.txt");
        // A UUID name keeps repeated runs from colliding in the shared home folder.
        const QString remoteFile = SshPeer::home() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
        TestFiles::write(localFile, c.name);
        EXPECT_TRUE(session.uploadFile(localFile, remoteFile)) << session.error().lastError().toStdString();
        EXPECT_EQ(readAll(remoteFile), c.name);
    }
}

// DSA keys, wrong secrets and methods the server does not offer all expect NotAuthorized. An empty
// password gives PasswordMissing, and a key path that does not exist gives KeyFiles with that path
// in lastError.
INSTANTIATE_TEST_SUITE_P(
    Methods, AuthenticationTest,
    testing::Values(
        AuthenticationCase {"password", "FW_TEST_SSH_PORT", nullptr, "<password>", Kind::None, true, ""},
        AuthenticationCase {"keyboard-interactive only", "FW_TEST_SSH_KBD_PORT", nullptr, "<password>", Kind::None,
                            true, ""},
        AuthenticationCase {"Ed25519 key", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY", "", Kind::None, true, ""},
        AuthenticationCase {"Ed25519 key with pass phrase", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_PASS",
                            "<pass phrase>", Kind::None, true, ""},
        AuthenticationCase {"ECDSA key", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_ECDSA", "", Kind::None, true, ""},
        AuthenticationCase {"RSA key, 3072 bits", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_RSA", "", Kind::None, true, ""},
        AuthenticationCase {"RSA key, 4096 bits, with pass phrase", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_RSA_PASS",
                            "<pass phrase>", Kind::None, true, ""},
        AuthenticationCase {"RSA key in PEM format, 2048 bits", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_RSA_PEM", "",
                            Kind::None, true, ""},
        AuthenticationCase {"RSA key in PEM format, 3072 bits, with pass phrase", "FW_TEST_SSH_PORT",
                            "FW_TEST_SSH_KEY_RSA_PEM_PASS", "<pass phrase>", Kind::None, true, ""},
        AuthenticationCase {"DSA key: refused by the server", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_DSA", "",
                            Kind::NotAuthorized, true, "DSA keys are refused by current servers"},
        AuthenticationCase {"wrong password", "FW_TEST_SSH_PORT", nullptr, "wrong", Kind::NotAuthorized, true, ""},
        AuthenticationCase {"wrong password, keyboard-interactive only", "FW_TEST_SSH_KBD_PORT", nullptr, "wrong",
                            Kind::NotAuthorized, true, ""},
        AuthenticationCase {"wrong pass phrase", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_PASS", "wrong",
                            Kind::NotAuthorized, true, "pass phrase is wrong"},
        AuthenticationCase {"wrong pass phrase of a PEM key", "FW_TEST_SSH_PORT", "FW_TEST_SSH_KEY_RSA_PEM_PASS",
                            "wrong", Kind::NotAuthorized, true, "pass phrase is wrong"},
        AuthenticationCase {"password methods not offered", "FW_TEST_SSH_PUBKEY_PORT", nullptr, "<password>",
                            Kind::NotAuthorized, false, "publickey"},
        AuthenticationCase {"public key not offered", "FW_TEST_SSH_KBD_PORT", "FW_TEST_SSH_KEY", "",
                            Kind::NotAuthorized, false, "keyboard-interactive"},
        AuthenticationCase {"no password", "FW_TEST_SSH_PORT", nullptr, "", Kind::PasswordMissing, true, ""},
        AuthenticationCase {"unreadable key file", "FW_TEST_SSH_PORT", "/nonexistent/id_ed25519", "", Kind::KeyFiles,
                            true, "/nonexistent/id_ed25519"}));

// The key files are read once and handed to libssh2 as read: a path that leads to a FIFO, a device or a folder fails
// at once, and nothing is left waiting on it.
TEST(KeyFilesTest, OnlyRegularFilesAreReadAsKeys)
{
    SKIP_WITHOUT_SSH_PEER();
    QTemporaryDir local;
    const QString fifo = local.filePath("id_fifo");
    // mkfifo creates a named pipe; opening one for reading blocks until a writer appears, which is
    // the hang this test checks does not happen.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString key = SshPeer::variable("FW_TEST_SSH_KEY");
    struct Case
    {
        QString publicKey;
        QString privateKey;
        QString refused;
        QString kind;
    };
    // Each case puts the odd file in one slot, public or private. refused is the path the error
    // must name.
    const Case cases[] = {
        {{}, fifo, fifo, "a FIFO"},
        {{}, "/dev/zero", "/dev/zero", "a device"},
        {fifo, key, fifo, "a FIFO"},
        {key + ".pub", local.path(), local.path(), "a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused.toStdString());
        // This port offers publickey, as the "password methods not offered" case shows, so the key
        // files are what gets tried.
        QVSSHSession session(SshPeer::hostText("FW_TEST_SSH_PUBKEY_PORT"), SshPeer::user());
        ASSERT_TRUE(session.connect()) << session.error().lastError().toStdString();
        EXPECT_FALSE(session.authenticateByKeyFiles(c.publicKey, c.privateKey, {}));
        EXPECT_EQ(session.error().kind(), Kind::KeyFiles);
        // The whole message is compared, so its wording is fixed: the refused path, then the kind
        // of file found there.
        EXPECT_EQ(session.error().lastError(), c.refused + ": file to open is " + c.kind + ", not a regular file");
    }
}

TEST(AuthenticationTexts, TestReportTellsRefusedFromNotOffered)
{
    // Built directly, without a server; the bool says whether the server offered the method.
    const QVSSHError refused = QVSSHError::notAuthorized(QVSSHError::Method::Password, true, "denied");
    const QVSSHError notOffered = QVSSHError::notAuthorized(QVSSHError::Method::Password, false, "only publickey");
    EXPECT_TRUE(refused.testProgressText().startsWith("Ferrywing was unable to authenticate with the given server."));
    EXPECT_TRUE(refused.testReportsOriginalError());
    EXPECT_TRUE(notOffered.testProgressText().startsWith(
        "Ferrywing detected that the given server does not offer any of the required authentication methods"));
    // An upload does not ask which methods are offered: both read alike there.
    EXPECT_EQ(refused.uploadAlert().message, notOffered.uploadAlert().message);
    EXPECT_EQ(refused.uploadAlert().informativeText, "Last error message received: denied");
}

// Host key lines other than the test server's, used as recorded entries that must not match it.
const QByteArray otherEd25519 = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIADo+dflIMbs1+mRjils9w0Hpv3QHph56KWkRPLtVDHU";
const QByteArray otherEcdsa = "ecdsa-sha2-nistp256 AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBKOamTnekCj6TLjzx"
                              "+uq1j6fyBiJo5SnaPOpCK50jbU7EkPEiWd49lNX1iZMXsoOnZNzcCumB1m0V15W+RAgBUg=";

// The known-hosts name for a server on a port other than 22: the address in brackets, then a colon
// and the port.
QByteArray peerName(const char *portVariable = "FW_TEST_SSH_PORT")
{
    return "[127.0.0.1]:" + SshPeer::variable(portVariable).toUtf8();
}

TEST(HostKeyTest, KnownHostsDecideAndOnlyNewHostsAreWritten)
{
    SKIP_WITHOUT_SSH_PEER();
    struct Case
    {
        const char *name;
        QByteArray before;  // "<missing>": no file
        Kind expected;
        QByteArray after;   // "<same>": unchanged
    };
    // The line the session is expected to append for this server: its bracketed name and the end
    // of the key line from SshPeer.
    const QByteArray peerLine = peerName() + ' ' + SshPeer::hostKeyLineEnd() + '\n';
    // Entries for the same address on port 22 or on another port belong to other hosts, so the
    // check passes and appends. A last line without a newline gets one before the new line. A line
    // that cannot be parsed makes the key unverifiable and leaves the file untouched.
    const QList<Case> cases = {
        {"first contact adds the host with its port", "<missing>", Kind::None, peerLine},
        {"known key matches", peerLine, Kind::None, "<same>"},
        {"changed key is refused", peerName() + ' ' + otherEd25519 + '\n', Kind::HostKeyChanged, "<same>"},
        {"key of another type is refused", peerName() + ' ' + otherEcdsa + '\n', Kind::HostKeyChanged, "<same>"},
        {"the same host on port 22 or another port does not count", "127.0.0.1 " + otherEd25519 + "\n[127.0.0.1]:1 "
             + otherEd25519 + '\n', Kind::None, "127.0.0.1 " + otherEd25519 + "\n[127.0.0.1]:1 " + otherEd25519
             + '\n' + peerLine},
        {"a last line without newline stays intact", "other.example " + otherEd25519, Kind::None,
         "other.example " + otherEd25519 + '\n' + peerLine},
        {"unreadable file is refused", "garbage\n", Kind::HostKeyUnverifiable, "<same>"},
    };
    for (const Case &c : cases) {
        // A fresh folder for each case, so one case's appended line cannot reach the next.
        QTemporaryDir local;
        const QString knownHosts = local.filePath("knownHosts");
        if (c.before != "<missing>") {
            TestFiles::write(knownHosts, c.before);
        }
        QVSSHSession session(SshPeer::hostText(), SshPeer::user());
        ASSERT_TRUE(session.connect()) << c.name;

        // checkHostKey returns true only when the expected kind is None.
        EXPECT_EQ(session.checkHostKey(knownHosts), c.expected == Kind::None) << c.name;
        EXPECT_EQ(session.error().kind(), c.expected) << c.name;
        // "<same>" means the file must still equal its starting content, including staying
        // missing.
        EXPECT_EQ(readAll(knownHosts), c.after == "<same>" ? c.before : c.after) << c.name;
    }
}

// OpenSSH records an RSA host key as "ssh-rsa" whichever signature (rsa-sha2-256 or -512) the server made with it.
TEST(HostKeyTest, RsaHostKeyIsRecordedAndCheckedAsOpenSshRecordsIt)
{
    SKIP_WITHOUT_SSH_PEER();
    const QByteArray name = peerName("FW_TEST_SSH_RSA_HOST_PORT");
    const QByteArray peerLine = name + ' ' + SshPeer::hostKeyLineEnd("FW_TEST_SSH_RSA_HOST_KEY") + '\n';
    // Another RSA public key, from the client key files, recorded under this server's name. It
    // must be refused as a changed key.
    QFile otherRsaFile(SshPeer::variable("FW_TEST_SSH_KEY_RSA") + ".pub");
    ASSERT_TRUE(otherRsaFile.open(QIODevice::ReadOnly));
    const QByteArray otherRsaLine = name + ' ' + otherRsaFile.readAll().trimmed() + '\n';
    struct Case
    {
        const char *name;
        QByteArray before;  // "<missing>": no file
        Kind expected;
        QByteArray after;   // "<same>": unchanged
    };
    const QList<Case> cases = {
        {"first contact adds the host", "<missing>", Kind::None, peerLine},
        {"known key matches", peerLine, Kind::None, "<same>"},
        {"another RSA key is refused", otherRsaLine, Kind::HostKeyChanged, "<same>"},
    };
    for (const Case &c : cases) {
        QTemporaryDir local;
        const QString knownHosts = local.filePath("knownHosts");
        if (c.before != "<missing>") {
            TestFiles::write(knownHosts, c.before);
        }
        QVSSHSession session(SshPeer::hostText("FW_TEST_SSH_RSA_HOST_PORT"), SshPeer::user());
        ASSERT_TRUE(session.connect()) << c.name << ": " << session.error().lastError().toStdString();

        EXPECT_EQ(session.checkHostKey(knownHosts), c.expected == Kind::None) << c.name;
        EXPECT_EQ(session.error().kind(), c.expected) << c.name;
        EXPECT_EQ(readAll(knownHosts), c.after == "<same>" ? c.before : c.after) << c.name;
    }
}

TEST(HostKeyTest, ChangedKeyNamesTheHost)
{
    SKIP_WITHOUT_SSH_PEER();
    QTemporaryDir local;
    TestFiles::write(local.filePath("knownHosts"), peerName() + ' ' + otherEd25519 + '\n');
    QVSSHSession session(SshPeer::hostText(), SshPeer::user());
    ASSERT_TRUE(session.connect());
    ASSERT_FALSE(session.checkHostKey(local.filePath("knownHosts")));
    // The informative text names the host by its address without the port.
    EXPECT_EQ(session.error().uploadAlert().message, "The SSH host key has changed.");
    EXPECT_EQ(session.error().uploadAlert().informativeText,
              "The host key for 127.0.0.1 has changed. For security reasons, Ferrywing will no longer upload to this "
              "host until this issue is resolved. Check the User Guide for more information.");
}

TEST(HostKeyTest, UnwritableKnownHostsFileRefusesANewHost)
{
    SKIP_WITHOUT_SSH_PEER();
    QTemporaryDir local;
    // A plain file stands where the folder should be, so the known-hosts file cannot be created,
    // the new host cannot be recorded, and it is refused.
    TestFiles::write(local.filePath("file"), "a file, not a folder");
    QVSSHSession session(SshPeer::hostText(), SshPeer::user());
    ASSERT_TRUE(session.connect());
    EXPECT_FALSE(session.checkHostKey(local.filePath("file/knownHosts")));
    EXPECT_EQ(session.error().kind(), Kind::HostKeyUnverifiable);
}

TEST(ConnectTest, FailuresSayWhy)
{
    // Listening and then closing gives a port with no listener, so a connect there is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();
    // Listening but never answering: the kernel completes the TCP handshake, the SSH banner never comes.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString silentPort = QString::number(silent.serverPort());

    struct Case
    {
        QString hostText;
        Kind expected;
        const char *inInformativeText;
    };
    // Port 99999 is out of range, and it is reported as a resolve failure, like the unclosed
    // bracket. The silent server fails with Connect only after the connect timeout.
    const QList<Case> cases = {
        {"127.0.0.1:" + closedPort, Kind::Connect, "Connection refused"},
        {"127.0.0.1:99999", Kind::Resolve, "Ferrywing cannot resolve 127.0.0.1:99999, make sure the hostname is "
                                           "correct."},
        {"[::1", Kind::Resolve, "cannot resolve [::1"},
        {"127.0.0.1:" + silentPort, Kind::Connect, "Last error message received: "},
    };
    for (const Case &c : cases) {
        QVSSHSession session(c.hostText, "nobody");
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(session.connect()) << c.hostText.toStdString();
        // Every failure, the silent server included, must return within the connect timeout plus 5
        // seconds.
        EXPECT_LT(timer.elapsed(), QVSSHSession::connectTimeoutMilliseconds + 5000) << c.hostText.toStdString();
        EXPECT_FALSE(session.isConnected());
        EXPECT_EQ(session.error().kind(), c.expected) << c.hostText.toStdString();
        EXPECT_TRUE(session.error().uploadAlert().informativeText.contains(c.inInformativeText))
            << session.error().uploadAlert().informativeText.toStdString();
    }
}

}  // namespace
