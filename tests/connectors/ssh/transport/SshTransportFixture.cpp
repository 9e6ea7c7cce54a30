/*
 * Sets up each SSH upload test against the test sshd. The suite registers the real SSH transport
 * for the "scp" type once. Every test then gets a fresh remote folder, an "scp" connection
 * pointing at it and the peer's password in the keychain. Static helpers save connections, store
 * or delete the password, create remote folders over SFTP and write a known-hosts line holding a
 * mismatched key. contentsOf reads a result back through the file system, since the peer's home is
 * reachable by path from the test.
 */
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "connectors/ssh/QVSFTPChannel.h"
#include "connectors/ssh/QVSSHHostAddress.h"
#include "connectors/ssh/QVSSHKnownHosts.h"
#include "connectors/ssh/QVSSHSession.h"
#include "connectors/ssh/QVSSHTransport.h"
#include "connectors/ssh/SshFields.h"
#include "connectors/ssh/SshSettings.h"
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/security/Keychain.h"
#include "platform/plist/UserDefaults.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

void SshTransportFixture::SetUpTestSuite()
{
    EngineFixture::SetUpTestSuite();
    // Done once per suite, so every upload to a connection whose uploadMethod is scp goes through
    // QVSSHTransport.
    ConnectorRegistry::shared().setTransport(ConnectionFields::Type::scp, std::make_shared<QVSSHTransport>());
}

void SshTransportFixture::SetUp()
{
    EngineFixture::SetUp();
    // Removes any stored value of the setting that turns off host key validation, so a test that
    // sets it does not affect the next.
    UserDefaults::standard().remove(SshSettings::disableSSHHostKeyValidation.key);
    // Without a running peer, the test body skips through SKIP_WITHOUT_SSH_PEER, so no remote
    // folder or connection is prepared.
    if (!SshPeer::isRunning())
        return;
    // A new UUID per call gives each test, and each pass of a looping test that calls SetUp again,
    // its own empty folder.
    m_remoteFolder = makeRemoteFolder(QUuid::createUuid().toString(QUuid::WithoutBraces));
    useConnection(sshConnection());
    setPassword(SshPeer::password());
}

QVariantMap SshTransportFixture::sshConnection() const
{
    return {{CoreStrings::key, QString::fromLatin1(sshKey)},
            {CoreStrings::name, QStringLiteral("Own server")},
            {CoreStrings::uploadMethod, ConnectionFields::Type::scp},
            {SshFields::hostname, SshPeer::hostText()},
            {SshFields::username, SshPeer::user()},
            {SshFields::savePath, m_remoteFolder},
            {SshFields::url, QString::fromLatin1(baseUrl)}};
}

// Port 1 on the loopback address, so the connection attempt is refused.
QVariantMap SshTransportFixture::unreachableConnection()
{
    return {
        {CoreStrings::key, QString::fromLatin1(sshKey)},      {CoreStrings::uploadMethod, ConnectionFields::Type::scp},
        {SshFields::hostname, QStringLiteral("127.0.0.1:1")}, {SshFields::username, QStringLiteral("nobody")},
        {SshFields::savePath, QStringLiteral("/srv/www")},    {SshFields::url, QString::fromLatin1(baseUrl)}};
}

void SshTransportFixture::useConnection(const QVariantMap &connection)
{
    saveConnections({connection});
}

void SshTransportFixture::setPassword(const QString &password)
{
    // The keychain account that the password of the connection with key sshKey is stored under.
    const QString account = QStringLiteral("connection-%1-scp").arg(QString::fromLatin1(sshKey));
    // A null QString, as passed by setPassword({}), deletes the entry; an empty but non-null
    // string would be stored as the password.
    if (password.isNull())
        Keychain::shared().deletePassword(ConnectionKeychain::service(), account);
    else
        Keychain::shared().setPassword(ConnectionKeychain::service(), account, password);
}

QString SshTransportFixture::makeRemoteFolder(const QString &name)
{
    // The host key check is pointed at a file inside this temporary folder, which is removed on
    // return, so the application's known-hosts file is left alone.
    QTemporaryDir local;
    QVSSHSession session(SshPeer::hostText(), SshPeer::user());
    EXPECT_TRUE(session.connect() && session.checkHostKey(local.filePath(QStringLiteral("knownHosts")))
                && session.authenticateByPassword(SshPeer::password()));
    QVSFTPChannel sftp(session);
    const QString folder = SshPeer::home() + QLatin1Char('/') + name;
    // Uses EXPECT, so the folder path is returned even when creation failed, and the later checks
    // on that folder report the failure.
    EXPECT_TRUE(sftp.connect() && sftp.makeDirectory(folder)) << sftp.error().lastError().toStdString();
    return folder;
}

void SshTransportFixture::recordOtherHostKey()
{
    QFile clientKey(SshPeer::variable("FW_TEST_SSH_KEY") + QStringLiteral(".pub"));
    ASSERT_TRUE(clientKey.open(QIODevice::ReadOnly));
    // A public key file line reads "type key comment"; words 0 and 1 become the key written for
    // the server, and value() yields empty bytes if the file has fewer words.
    const QList<QByteArray> words = clientKey.readAll().trimmed().split(' ');
    QFile knownHosts(QVSSHKnownHosts::applicationFile());
    // WriteOnly truncates the file in QFile, so this line replaces the whole known-hosts file.
    ASSERT_TRUE(knownHosts.open(QIODevice::WriteOnly));
    knownHosts.write(QVSSHHostAddress(SshPeer::hostText()).knownHostName().toUtf8() + ' ' + words.value(0) + ' '
                     + words.value(1) + '\n');
}

QByteArray SshTransportFixture::contentsOf(const QString &path)
{
    QFile file(path);
    // A read failure returns "<missing>" rather than empty bytes, so a missing file never equals
    // expected content, including empty content, and shows up plainly in the failure message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
