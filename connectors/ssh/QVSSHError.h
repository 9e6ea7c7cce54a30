#pragma once

#include <QString>

// What went wrong in an SSH session, with the texts the user sees for it when it ends an upload, a connection test
// or a remote delete.
class QVSSHError
{
public:
    enum class Kind {
        None,
        Resolve,
        Connect,
        HostKeyChanged,
        HostKeyUnverifiable,
        KeyFiles,
        PasswordMissing,
        NotAuthorized,
        DirectoryCreation,
        Transfer,
        Stalled,
        Aborted,
        FolderDelete,
        FileDelete,
        DeleteRefused,
        Damaged,
        DeleteWithoutSftp,
        ReplaceCutOff,
    };
    enum class Method { PublicKey, Password };

    struct Alert
    {
        QString message;
        QString informativeText;
    };

    QVSSHError() = default;

    static QVSSHError resolve(const QString &hostText);
    static QVSSHError connect(const QString &lastError);
    static QVSSHError hostKeyChanged(const QString &host);
    static QVSSHError hostKeyUnverifiable(const QString &host, const QString &reason);
    static QVSSHError keyFiles(const QString &description);
    static QVSSHError passwordMissing();
    // offered: whether the server offers the method at all (a connection test words the two cases apart).
    static QVSSHError notAuthorized(Method method, bool offered, const QString &lastError);
    static QVSSHError directoryCreation(const QString &lastError);
    static QVSSHError transfer(const QString &lastError);
    // A transfer refused because a folder, or a link that leads to no file, lies under the remote file's name.
    static QVSSHError nameHoldsNoFile(const QString &remoteFile);
    // The server stopped answering for the session's stall time-out, whatever step it was in.
    static QVSSHError stalled(int seconds);
    static QVSSHError aborted();
    static QVSSHError folderDelete(const QString &lastError);
    static QVSSHError fileDelete(const QString &lastError);
    static QVSSHError deleteRefused(const QString &folder, const QString &path);
    // A packet from the server failed its integrity check: whatever step it stopped, that is the reason.
    static QVSSHError damaged();
    // A delete needs SFTP, which the server did not start.
    static QVSSHError deleteWithoutSftp(const QString &lastError);
    // The connection broke while the new file under temporary was taking the place of the earlier one, which may lie
    // under aside, and the server could not be reached again to finish.
    static QVSSHError replaceCutOff(const QString &remoteFile, const QString &aside, const QString &temporary,
                                    const QString &lastError);

    Kind kind() const { return m_kind; }
    bool isError() const { return m_kind != Kind::None; }
    bool methodOffered() const { return m_offered; }
    // The underlying error, shown as "Last error message received" or sent as a test's "originalError".
    const QString &lastError() const { return m_lastError; }

    Alert uploadAlert() const;
    Alert deleteAlert() const;
    QString testProgressText() const;
    bool testReportsOriginalError() const;

private:
    QVSSHError(Kind kind, const QString &subject, const QString &lastError);

    QString methodWord() const;
    QString uploadHint() const;

    Kind m_kind = Kind::None;
    // The host, host text or remote path the texts name.
    QString m_subject;
    QString m_folder;
    // Where each version of a file whose replacing was cut off may lie.
    QString m_aside;
    QString m_temporary;
    QString m_lastError;
    Method m_method = Method::Password;
    bool m_offered = true;
};
