#include "connectors/ssh/QVSSHFileSender.h"

#include "connectors/ssh/QVSFTPChannel.h"
#include "platform/base/Log.h"
#include "platform/security/Crypto.h"

#include <QFileInfo>

#include <optional>

namespace {

constexpr int temporaryRandomLength = 16;

QString folderOf(const QString &remoteFile)
{
    const qsizetype slash = remoteFile.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : remoteFile.left(slash + 1);
}

// No one else knows the temporary name: once it held the whole file, it is gone only because a rename put the file
// under the remote name, which then holds a file of the size sent unless something replaced it since.
bool holdsNewFile(QVSFTPChannel &sftp, const QVSSHFileSender::Leftover &leftover,
                  std::optional<QVSFTPChannel::FileKind> temporary)
{
    if (leftover.size < 0 || temporary != QVSFTPChannel::FileKind::Missing) {
        return false;
    }
    const std::optional<QVSFTPChannel::Entry> placed = sftp.entry(leftover.remoteFile, false);
    return placed && placed->kind == QVSFTPChannel::FileKind::File && placed->size == leftover.size;
}

void removeEarlierFile(QVSFTPChannel &sftp, const QString &aside)
{
    if (!aside.isEmpty() && sftp.kind(aside, false) == QVSFTPChannel::FileKind::File && !sftp.removeFile(aside)) {
        FW_LOG_WARNING(QStringLiteral("Unable to remove the earlier file %1: %2").arg(aside, sftp.error().lastError()));
    }
}

// Only onto a free name: a name that holds anything else keeps it, and the earlier file stays aside.
void putEarlierFileBack(QVSFTPChannel &sftp, const QVSSHFileSender::Leftover &leftover)
{
    if (leftover.aside.isEmpty() || sftp.kind(leftover.aside, false) != QVSFTPChannel::FileKind::File) {
        return;
    }
    if (sftp.kind(leftover.remoteFile, false) != QVSFTPChannel::FileKind::Missing) {
        FW_LOG_WARNING(QStringLiteral("The earlier file %1 is kept as %2: the name is not free")
                           .arg(leftover.remoteFile, leftover.aside));
        return;
    }
    if (sftp.rename(leftover.aside, leftover.remoteFile)) {
        FW_LOG_INFO(QStringLiteral("Put the earlier file back under %1").arg(leftover.remoteFile));
    } else {
        FW_LOG_WARNING(QStringLiteral("The earlier file %1 is kept as %2: %3")
                           .arg(leftover.remoteFile, leftover.aside, sftp.error().lastError()));
    }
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
    m_leftover = {};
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
    Leftover leftover{temporaryName(remoteFile), {}, remoteFile};
    if (sftp.writeFile(localFile, leftover.temporary, progress)) {
        leftover.size = QFileInfo(localFile).size();
        leftover.aside = temporaryName(remoteFile);
        if (sftp.replace(leftover.temporary, remoteFile, leftover.aside)) {
            // The session broke before the earlier file set aside was removed: another one removes it.
            if (!leftover.aside.isEmpty() && !m_session.isConnected()) {
                m_leftover = leftover;
            }
            return {};
        }
    }
    const QVSSHError error = sftp.error();
    discard(leftover, &sftp);
    return error;
}

QVSSHError QVSSHFileSender::sendByScp(const QString &localFile, const QString &remoteFile,
                                      const QVSSHSession::Progress &progress)
{
    if (!m_session.checkShellSafe(remoteFile)) {
        return m_session.error();
    }
    // The name holds a file or nothing: "mv" would take the file into a folder, or a link to one, under the name, and
    // a link to nothing would have it replaced unnoticed.
    const QString target = QVSSHSession::shellQuoted(remoteFile);
    if (!m_session.runCommand(QStringLiteral("test -f %1 -o ! -e %1 -a ! -L %1").arg(target))) {
        if (!m_session.isConnected()) {
            return m_session.error();
        }
        if (m_session.runCommand(QStringLiteral("true"))) {
            return QVSSHError::nameHoldsNoFile(remoteFile);
        }
        if (!m_session.isConnected()) {
            return m_session.error();
        }
        // A server that runs no commands (an SCP-only shell) cannot move a file: it gets the file under its own name.
        FW_LOG_WARNING(QStringLiteral("The server runs no commands: %1 is written under its own name (%2)")
                           .arg(remoteFile, m_session.error().lastError()));
        return m_session.uploadFile(localFile, remoteFile, progress) ? QVSSHError() : m_session.error();
    }
    const QString temporary = temporaryName(remoteFile);
    if (m_session.uploadFile(localFile, temporary, progress)
        && m_session.runCommand(QStringLiteral("mv -f -- %1 %2").arg(QVSSHSession::shellQuoted(temporary), target))) {
        return {};
    }
    const QVSSHError error = m_session.error();
    discard({temporary, {}, remoteFile}, nullptr);
    return error;
}

// A session whose SFTP subsystem died answers no more SFTP: what it cannot tidy goes over another.
void QVSSHFileSender::discard(const Leftover &leftover, QVSFTPChannel *sftp)
{
    if (m_session.isConnected()
        && (sftp ? sftp->removeFile(leftover.temporary) : settleLeftover(m_session, leftover) != Outcome::NotRemoved)) {
        return;
    }
    FW_LOG_WARNING(QStringLiteral("Unable to remove the temporary file %1 over this session").arg(leftover.temporary));
    m_leftover = leftover;
}

QVSSHFileSender::Outcome QVSSHFileSender::settleLeftover(QVSSHSession &session, const Leftover &leftover)
{
    QVSFTPChannel sftp(session);
    if (!sftp.connect()) {
        const bool removed =
            session.isConnected()
            && session.runCommand(QStringLiteral("rm -f -- %1").arg(QVSSHSession::shellQuoted(leftover.temporary)));
        return removed ? Outcome::Removed : Outcome::NotRemoved;
    }
    const std::optional<QVSFTPChannel::FileKind> temporary = sftp.kind(leftover.temporary, false);
    if (holdsNewFile(sftp, leftover, temporary)) {
        removeEarlierFile(sftp, leftover.aside);
        return Outcome::NewFileInPlace;
    }
    const bool removed = temporary == QVSFTPChannel::FileKind::Missing || sftp.removeFile(leftover.temporary);
    putEarlierFileBack(sftp, leftover);
    return removed ? Outcome::Removed : Outcome::NotRemoved;
}
