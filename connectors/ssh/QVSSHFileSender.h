#pragma once

#include "connectors/ssh/QVSSHError.h"
#include "connectors/ssh/QVSSHSession.h"

#include <QString>

class QVSFTPChannel;

// Sends a file so that its name on the server only ever holds a complete file: the bytes go to a hidden temporary
// name in the same folder, which is moved onto the name once all of them arrived. SFTP where the server offers it
// (inside sshd, where SCP starts a shell and a program for every file); SCP where it does not, the move then done by
// "mv -f". A failure removes the temporary file while the session still answers; one the broken session could not
// remove is left for removeLeftover() over another session.
class QVSSHFileSender
{
public:
    explicit QVSSHFileSender(QVSSHSession &session);

    QVSSHError send(const QString &localFile, const QString &remoteFile, const QVSSHSession::Progress &progress = {});
    // The temporary file a failed send left on the server; empty when there is none.
    const QString &leftover() const { return m_leftover; }

    // Removes a file over an authorized session, by SFTP or else by "rm -f".
    static bool removeLeftover(QVSSHSession &session, const QString &path);
    // The hidden name beside remoteFile that its bytes travel under.
    static QString temporaryName(const QString &remoteFile);

private:
    QVSSHError sendBySftp(QVSFTPChannel &sftp, const QString &localFile, const QString &remoteFile,
                          const QVSSHSession::Progress &progress);
    QVSSHError sendByScp(const QString &localFile, const QString &remoteFile, const QVSSHSession::Progress &progress);
    void discard(const QString &temporary, QVSFTPChannel *sftp);

    QVSSHSession &m_session;
    QString m_leftover;
};
