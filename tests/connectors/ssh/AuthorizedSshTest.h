/*
 * Fixture for tests against a real SSH peer. It connects, records the host key in a known-hosts
 * file inside a temporary directory, logs in by password, opens an SFTP channel and creates a
 * uniquely named remote folder. It also writes local files with chosen permissions and reads
 * remote files straight from disk.
 */
#pragma once

#include "connectors/ssh/QVSFTPChannel.h"
#include "connectors/ssh/QVSSHSession.h"
#include "tests/connectors/ssh/SshPeer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

// A session authorized by password with an SFTP channel and a fresh remote folder of its own.
class AuthorizedSshTest : public testing::Test
{
protected:
    QTemporaryDir local;
    // Initialised from local, so local must be declared before it; every fixture gets a fresh,
    // empty known-hosts file.
    QString knownHosts = local.filePath("knownHosts");
    std::unique_ptr<QVSSHSession> session;
    std::unique_ptr<QVSFTPChannel> sftp;
    QString folder;

    void SetUp() override
    {
        // This may mark the test skipped; derived SetUp methods check IsSkipped after calling this
        // one.
        SKIP_WITHOUT_SSH_PEER();
        session = std::make_unique<QVSSHSession>(SshPeer::hostText(), SshPeer::user());
        ASSERT_TRUE(session->connect()) << session->error().lastError().toStdString();
        ASSERT_TRUE(session->checkHostKey(knownHosts));
        ASSERT_TRUE(session->authenticateByPassword(SshPeer::password()));
        sftp = std::make_unique<QVSFTPChannel>(*session);
        ASSERT_TRUE(sftp->connect());
        // A random UUID keeps the folders of separate tests and runs apart in the shared home
        // directory.
        folder = SshPeer::home() + '/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(sftp->makeDirectory(folder));
    }

    void TearDown() override
    {
        // The channel is built on the session, so it is released first.
        sftp.reset();
        session.reset();
    }

    QString localFile(const QString &name, const QByteArray &contents, QFile::Permissions permissions =
                                                                          QFile::ReadOwner | QFile::WriteOwner)
    {
        const QString path = local.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        file.close();
        // Permissions are set after writing, so a read-only mode does not block the write.
        file.setPermissions(permissions);
        return path;
    }

    // The remote folder is on this machine; the tests read it directly.
    static QByteArray contentsOf(const QString &path)
    {
        QFile file(path);
        // A missing file reads as "<missing>", so an assertion on the contents shows that it was
        // absent rather than an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};
