#pragma once

#include "connectors/ssh/QVSSHError.h"
#include "connectors/ssh/QVSSHSession.h"

#include <QString>

class QVSFTPChannel;

// Sends a file so that its name on the server only ever holds a complete file: the bytes go to a hidden temporary
// name in the same folder, which is moved onto the name once all of them arrived. SFTP where the server offers it
// (inside sshd, where SCP starts a shell and a program for every file); SCP where it does not, the move then done by
// "mv -f". A failure removes the temporary file while the session still answers; what the session could not tidy is
// left for removeLeftover() over another session.
class QVSSHFileSender
{
public:
    // What a failed send could not tidy: its temporary file and, over SFTP, the name an earlier file under the
    // remote name may lie under, moved aside to make way for the new one.
    struct Leftover
    {
        QString temporary;
        QString aside;
        QString remoteFile;

        bool isEmpty() const { return temporary.isEmpty(); }
    };

    explicit QVSSHFileSender(QVSSHSession &session);

    QVSSHError send(const QString &localFile, const QString &remoteFile, const QVSSHSession::Progress &progress = {});
    // Empty when the failed send left nothing to tidy.
    const Leftover &leftover() const { return m_leftover; }

    // Removes the temporary file over an authorized session, by SFTP or else by "rm -f", and puts an earlier file that
    // still lies aside back under its name unless the new one reached it.
    static bool removeLeftover(QVSSHSession &session, const Leftover &leftover);
    // The hidden name beside remoteFile that its bytes travel under.
    static QString temporaryName(const QString &remoteFile);

private:
    QVSSHError sendBySftp(QVSFTPChannel &sftp, const QString &localFile, const QString &remoteFile,
                          const QVSSHSession::Progress &progress);
    QVSSHError sendByScp(const QString &localFile, const QString &remoteFile, const QVSSHSession::Progress &progress);
    void discard(const Leftover &leftover, QVSFTPChannel *sftp);

    QVSSHSession &m_session;
    Leftover m_leftover;
};
