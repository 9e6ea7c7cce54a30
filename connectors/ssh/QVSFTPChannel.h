#pragma once

#include "connectors/ssh/QVSSHError.h"
#include "connectors/ssh/QVSSHSession.h"

#include <QString>
#include <QStringList>

#include <optional>

typedef struct _LIBSSH2_SFTP LIBSSH2_SFTP;

// The SFTP subsystem on an authorized session. Paths go to the server as they are: no shell sees them.
// Every step answers true or false and leaves what went wrong in error(), worded for what the step is used for:
// a directory creation, a transfer or a delete. The subsystem itself is the session's, shared by its channels.
class QVSFTPChannel
{
public:
    enum class FileKind { Missing, File, Directory, SymbolicLink, Other };
    struct Entry
    {
        FileKind kind = FileKind::Missing;
        // In bytes, for a file.
        qint64 size = 0;
    };

    explicit QVSFTPChannel(QVSSHSession &session);
    QVSFTPChannel(const QVSFTPChannel &) = delete;
    QVSFTPChannel &operator=(const QVSFTPChannel &) = delete;

    bool connect();

    // Empty when the server could not answer; followLinks false describes a link itself.
    std::optional<Entry> entry(const QString &path, bool followLinks = true);
    std::optional<FileKind> kind(const QString &path, bool followLinks = true);
    bool isDirectory(const QString &path);
    bool makeDirectory(const QString &path);
    // Creates or replaces remoteFile (rw-r--r-- when new) with the local file's contents.
    bool writeFile(const QString &localFile, const QString &remoteFile, const QVSSHSession::Progress &progress = {});
    // Puts the file from in the place of to in one step where the server offers posix-rename@openssh.com. Elsewhere
    // a file under to moves to aside first, and back when from cannot take its place: for a moment the name holds
    // nothing, but never part of a file, and the earlier file stays whole (under aside when it could not go back).
    // A folder under to fails saying so. On return aside is emptied unless the earlier file lies, or may lie, under
    // it: a step whose answer was lost may have been done.
    bool replace(const QString &from, const QString &to, QString &aside);
    // SFTP version 3 servers refuse to rename onto an existing name.
    bool rename(const QString &from, const QString &to);
    // The entries of a directory without "." and "..".
    std::optional<QStringList> list(const QString &path);
    bool removeFile(const QString &path);
    bool removeDirectory(const QString &path);

    const QVSSHError &error() const { return m_error; }

private:
    bool isConnected(const QString &path);
    bool fail(QVSSHError (*kind)(const QString &), const QString &path);
    bool refusedOnto(const QString &to);
    bool holdsNoFile(const QString &path);
    QString describeFailure(const QString &path) const;

    QVSSHSession &m_session;
    LIBSSH2_SFTP *m_sftp = nullptr;
    QVSSHError m_error;
};
