#include "connectors/ssh/QVSSHFileSender.h"

#include "connectors/ssh/QVSFTPChannel.h"
#include "platform/base/Log.h"
#include "platform/security/Crypto.h"

namespace {

constexpr int temporaryRandomLength = 16;

QString folderOf(const QString &remoteFile)
{
    const qsizetype slash = remoteFile.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : remoteFile.left(slash + 1);
}

}

QVSSHFileSender::QVSSHFileSender(QVSSHSession &session) : m_session(session)
{
}

// A name of fixed length, whatever the length of the file's own name, and one a user recognises as ours.
QString QVSSHFileSender::temporaryName(const QString &remoteFile)
{
    return folderOf(remoteFile) + QStringLiteral(".ferrywing-") + Crypto::randomString(temporaryRandomLength)
        + QStringLiteral(".part");
}

QVSSHError QVSSHFileSender::send(const QString &localFile, const QString &remoteFile,
                                 const QVSSHSession::Progress &progress)
{
    m_leftover.clear();
    QVSFTPChannel sftp(m_session);
    if (sftp.connect()) {
        return sendBySftp(sftp, localFile, remoteFile, progress);
    }
    // A server that stopped answering has ended the session; one without SFTP still takes SCP.
    if (!m_session.isConnected()) {
        return sftp.error();
    }
    return sendByScp(localFile, remoteFile, progress);
}

QVSSHError QVSSHFileSender::sendBySftp(QVSFTPChannel &sftp, const QString &localFile, const QString &remoteFile,
                                       const QVSSHSession::Progress &progress)
{
    const QString temporary = temporaryName(remoteFile);
    if (sftp.writeFile(localFile, temporary, progress) && sftp.replace(temporary, remoteFile)) {
        return {};
    }
    const QVSSHError error = sftp.error();
    discard(temporary, &sftp);
    return error;
}

QVSSHError QVSSHFileSender::sendByScp(const QString &localFile, const QString &remoteFile,
                                      const QVSSHSession::Progress &progress)
{
    // A server that runs no commands (an SCP-only shell) cannot move a file: it gets the file under its own name.
    if (!m_session.runCommand(QStringLiteral("true"))) {
        if (!m_session.isConnected()) {
            return m_session.error();
        }
        FW_LOG_WARNING(QStringLiteral("The server runs no commands: %1 is written under its own name (%2)")
                           .arg(remoteFile, m_session.error().lastError()));
        return m_session.uploadFile(localFile, remoteFile, progress) ? QVSSHError() : m_session.error();
    }
    const QString temporary = temporaryName(remoteFile);
    if (m_session.uploadFile(localFile, temporary, progress)
        && m_session.runCommand(QStringLiteral("mv -f -- %1 %2")
                                    .arg(QVSSHSession::shellQuoted(temporary), QVSSHSession::shellQuoted(remoteFile)))) {
        return {};
    }
    const QVSSHError error = m_session.error();
    discard(temporary, nullptr);
    return error;
}

void QVSSHFileSender::discard(const QString &temporary, QVSFTPChannel *sftp)
{
    if (!m_session.isConnected()) {
        m_leftover = temporary;
        return;
    }
    const bool removed = sftp ? sftp->removeFile(temporary) : removeLeftover(m_session, temporary);
    if (!removed) {
        FW_LOG_WARNING(QStringLiteral("Unable to remove the temporary file %1").arg(temporary));
    }
}

bool QVSSHFileSender::removeLeftover(QVSSHSession &session, const QString &path)
{
    QVSFTPChannel sftp(session);
    if (sftp.connect()) {
        return sftp.removeFile(path);
    }
    return session.isConnected()
        && session.runCommand(QStringLiteral("rm -f -- %1").arg(QVSSHSession::shellQuoted(path)));
}
