#pragma once

#include "connectors/ssh/QVSSHError.h"
#include "connectors/ssh/QVSSHSession.h"

#include <QString>

class QVSFTPChannel;

// Sends a file so that its name on the server only ever holds a complete file: the bytes go to a hidden temporary
// name in the same folder, which is moved onto the name once all of them arrived. SFTP where the server offers it
// (inside sshd, where SCP starts a shell and a program for every file); SCP where it does not, the move then done by
// "mv -f". A failure removes the temporary file while the session still answers; what the session could not tidy is
// left for settleLeftover() over another session, which also finds whether a rename whose answer was lost was done.
class QVSSHFileSender
{
public:
    // What a send could not tidy: its temporary file and, over SFTP, the name an earlier file under the remote name
    // may lie under, moved aside to make way for the new one.
    struct Leftover
    {
        QString temporary;
        // Empty unless the earlier file lies, or may lie, there.
        QString aside;
        QString remoteFile;
        // The size of the whole file under temporary, set once all of it arrived over SFTP: a rename onto
        // remoteFile may then have been done though its answer was lost. -1 before.
        qint64 size = -1;

        bool isEmpty() const { return temporary.isEmpty(); }
    };

    // What settleLeftover() found on the server.
    enum class Outcome {
        // The new file is under the remote name: the send succeeded, and the earlier file set aside is removed.
        NewFileInPlace,
        // The temporary file is gone, and an earlier file set aside is back under its name where that is free.
        Removed,
        NotRemoved,
    };

    explicit QVSSHFileSender(QVSSHSession &session);

    QVSSHError send(const QString &localFile, const QString &remoteFile, const QVSSHSession::Progress &progress = {});
    // Empty when the send left nothing to tidy.
    const Leftover &leftover() const { return m_leftover; }

    // Over an authorized session: when a rename put the whole new file under the remote name, removes the earlier file
    // set aside; otherwise removes the temporary file, by SFTP or else by "rm -f", and puts an earlier file that still
    // lies aside back under its name where that is free.
    static Outcome settleLeftover(QVSSHSession &session, const Leftover &leftover);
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
