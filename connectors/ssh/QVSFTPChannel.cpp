/*
 * Carries out SFTP steps through libssh2 on a QVSSHSession: stat, mkdir, upload, rename, list and
 * delete. connect() takes the session's SFTP subsystem, and each step checks that handle first
 * through isConnected(). A failed step goes through fail(), which words the error with the
 * QVSSHError kind its caller chooses, prefers the server's SFTP status when there is one, and asks
 * the session to drop itself if broken. replace() builds an overwrite on these primitives: one
 * posix-rename where the server offers it, otherwise plain renames with the earlier file moved
 * aside and restored on failure.
 */
#include "connectors/ssh/QVSFTPChannel.h"

#include "platform/base/Log.h"

#include <QFile>

#include <libssh2.h>
#include <libssh2_sftp.h>
#include <memory>
#include <utility>

namespace {

using Handle = std::unique_ptr<LIBSSH2_SFTP_HANDLE, decltype(&libssh2_sftp_close_handle)>;

// Uses the status as an index into the table: 3 gives "Permission denied". A status past the end,
// such as 40, gives "SFTP status 40".
QString statusText(unsigned long status)
{
    static const char *const texts[] = {
        "OK", "End of file", "No such file or directory", "Permission denied", "Failure", "Bad message",
        "No connection", "Connection lost", "Operation unsupported", "Invalid handle", "No such path",
        "File already exists", "Write protected", "No media", "No space on file system", "Quota exceeded",
        "Unknown principal", "Lock conflict", "Directory not empty", "Not a directory", "Invalid file name",
        "Link loop",
    };
    return status < std::size(texts) ? QString::fromLatin1(texts[status])
                                     : QStringLiteral("SFTP status %1").arg(status);
}

}

// Only a reference is kept, so the session must outlive the channel.
QVSFTPChannel::QVSFTPChannel(QVSSHSession &session) : m_session(session)
{
}

bool QVSFTPChannel::connect()
{
    m_sftp = m_session.sftp();
    // Without the subsystem every later step fails in isConnected(). A broken session is given up
    // here as well.
    if (!m_sftp) {
        m_error = QVSSHError::transfer(QStringLiteral("Unable to start SFTP: %1").arg(m_session.lastError()));
        m_session.abandonIfBroken();
        return false;
    }
    return true;
}

// Makes no server call. It records an error naming the path so the caller's false has a reason.
bool QVSFTPChannel::isConnected(const QString &path)
{
    if (!m_sftp) {
        m_error = QVSSHError::transfer(QStringLiteral("%1: SFTP is not connected.").arg(path));
    }
    return m_sftp != nullptr;
}

// Records why the step on path failed; a step the server left unanswered also ends the session.
bool QVSFTPChannel::fail(QVSSHError (*kind)(const QString &), const QString &path)
{
    // The kind picks the alert wording, for example a transfer, a directory creation or a delete,
    // around the same "path: reason" text.
    m_error = kind(describeFailure(path));
    m_session.abandonIfBroken();
    return false;
}

QString QVSFTPChannel::describeFailure(const QString &path) const
{
    // libssh2 gives a server status only after an SFTP protocol error. Any other failure is
    // described by the session's own last error.
    const QString reason = libssh2_session_last_errno(m_session.handle()) == LIBSSH2_ERROR_SFTP_PROTOCOL
        ? statusText(libssh2_sftp_last_error(m_sftp))
        : m_session.lastError();
    return QStringLiteral("%1: %2").arg(path, reason);
}

std::optional<QVSFTPChannel::Entry> QVSFTPChannel::entry(const QString &path, bool followLinks)
{
    if (!isConnected(path)) {
        return std::nullopt;
    }
    const QByteArray name = path.toUtf8();
    LIBSSH2_SFTP_ATTRIBUTES attributes {};
    // LSTAT describes a link itself, so SymbolicLink can only come back when followLinks is false.
    if (libssh2_sftp_stat_ex(m_sftp, name.constData(), unsigned(name.size()),
                             followLinks ? LIBSSH2_SFTP_STAT : LIBSSH2_SFTP_LSTAT, &attributes)
        != 0) {
        const bool protocolAnswer = libssh2_session_last_errno(m_session.handle()) == LIBSSH2_ERROR_SFTP_PROTOCOL;
        const unsigned long status = libssh2_sftp_last_error(m_sftp);
        // The server's "no such file" and "no such path" answers become Entry{} (Missing, size 0)
        // rather than a failure. Callers can then tell an absent name from a server that could not
        // answer.
        if (protocolAnswer && (status == LIBSSH2_FX_NO_SUCH_FILE || status == LIBSSH2_FX_NO_SUCH_PATH)) {
            return Entry{};
        }
        fail(&QVSSHError::transfer, path);
        return std::nullopt;
    }
    // Size is 0 when the server left it out.
    const qint64 size = attributes.flags & LIBSSH2_SFTP_ATTR_SIZE ? qint64(attributes.filesize) : 0;
    // Without permission bits the kind cannot be told, so it is reported as Other.
    if (!(attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS)) {
        return Entry{FileKind::Other, size};
    }
    if (LIBSSH2_SFTP_S_ISDIR(attributes.permissions)) {
        return Entry{FileKind::Directory, size};
    }
    if (LIBSSH2_SFTP_S_ISLNK(attributes.permissions)) {
        return Entry{FileKind::SymbolicLink, size};
    }
    // Anything that is not a regular file, such as a device or socket, counts as Other.
    return Entry{LIBSSH2_SFTP_S_ISREG(attributes.permissions) ? FileKind::File : FileKind::Other, size};
}

std::optional<QVSFTPChannel::FileKind> QVSFTPChannel::kind(const QString &path, bool followLinks)
{
    const std::optional<Entry> found = entry(path, followLinks);
    return found ? std::optional<FileKind>(found->kind) : std::nullopt;
}

bool QVSFTPChannel::isDirectory(const QString &path)
{
    // Also false when the query failed; only then does error() hold a new reason.
    return kind(path) == FileKind::Directory;
}

bool QVSFTPChannel::makeDirectory(const QString &path)
{
    if (!isConnected(path)) {
        return false;
    }
    const QByteArray name = path.toUtf8();
    // A new directory is requested with mode rwxr-xr-x.
    if (libssh2_sftp_mkdir_ex(m_sftp, name.constData(), unsigned(name.size()), 0755) != 0) {
        return fail(&QVSSHError::directoryCreation, path);
    }
    return true;
}

bool QVSFTPChannel::writeFile(const QString &localFile, const QString &remoteFile,
                              const QVSSHSession::Progress &progress)
{
    if (!isConnected(remoteFile)) {
        return false;
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // A local read failure is worded as a transfer error and leaves the session alone.
        m_error = QVSSHError::transfer(QStringLiteral("%1: %2").arg(localFile, file.errorString()));
        return false;
    }
    const QByteArray name = remoteFile.toUtf8();
    // Opening truncates an existing file. From here on, the Handle closes the file on every early
    // return.
    Handle handle(libssh2_sftp_open_ex(m_sftp, name.constData(), unsigned(name.size()),
                                       LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644,
                                       LIBSSH2_SFTP_OPENFILE),
                  &libssh2_sftp_close_handle);
    if (!handle) {
        return fail(&QVSSHError::transfer, remoteFile);
    }
    // The raw pointer is only borrowed by the writer; the Handle still owns it throughout
    // sendFile.
    LIBSSH2_SFTP_HANDLE *open = handle.get();
    // sendFile reads the local file and pushes it through the writer. m_error takes whatever it
    // returns, so a clean send leaves no error behind.
    m_error = m_session.sendFile(
        file, [open](const char *data, size_t size) { return libssh2_sftp_write(open, data, size); }, progress);
    if (m_error.isError()) {
        return false;
    }
    // The server reports some write failures (a full disk) only when the file is closed.
    if (libssh2_sftp_close_handle(handle.release()) != 0) {
        // The handle was released before the close, so the Handle never closes it a second time.
        return fail(&QVSSHError::transfer, remoteFile);
    }
    return true;
}

bool QVSFTPChannel::replace(const QString &from, const QString &to, QString &aside)
{
    // The incoming name is taken and aside is emptied at once, so every return before the file
    // actually moves leaves aside empty.
    const QString asideName = std::exchange(aside, QString());
    if (!isConnected(to)) {
        return false;
    }
    const QByteArray source = from.toUtf8();
    const QByteArray target = to.toUtf8();
    const int result = libssh2_sftp_posix_rename_ex(m_sftp, source.constData(), size_t(source.size()),
                                                    target.constData(), size_t(target.size()));
    // posix-rename replaced the target in one step.
    if (result == 0) {
        return true;
    }
    // libssh2 answers LIBSSH2_FX_OP_UNSUPPORTED itself when the server did not offer the extension.
    const bool unsupported = result == LIBSSH2_FX_OP_UNSUPPORTED
        || (result == LIBSSH2_ERROR_SFTP_PROTOCOL && libssh2_sftp_last_error(m_sftp) == LIBSSH2_FX_OP_UNSUPPORTED);
    // A real refusal, not a missing extension: refusedOnto() checks whether the name holds a
    // folder and rewords the error if so.
    if (!unsupported) {
        fail(&QVSSHError::transfer, to);
        return refusedOnto(to);
    }
    // A plain rename succeeds only when nothing is under to yet.
    if (rename(from, to)) {
        return true;
    }
    // Only a regular file, judged without following links, is moved aside. A folder, a link, an
    // empty name or a failed lookup ends in refusedOnto().
    if (kind(to, false) != FileKind::File) {
        return refusedOnto(to);
    }
    // Set before the move, so a move whose answer was lost still reports where the earlier file
    // may lie.
    aside = asideName;
    if (!rename(to, aside)) {
        return false;
    }
    if (rename(from, to)) {
        // The new file is already in place, so a failed removal only warns. aside keeps the
        // leftover's name for the caller.
        if (removeFile(aside)) {
            aside.clear();
        } else {
            FW_LOG_WARNING(QStringLiteral("Unable to remove the earlier file %1: %2").arg(aside, m_error.lastError()));
        }
        return true;
    }
    // Kept because the attempt to restore overwrites m_error.
    const QVSSHError refused = m_error;
    // Over a broken session the earlier file goes back when another one removes the temporary file.
    if (rename(aside, to)) {
        aside.clear();
    } else if (m_session.isConnected()) {
        m_error =
            QVSSHError::transfer(QStringLiteral("%1 (the earlier file is kept as %2)").arg(refused.lastError(), aside));
        return false;
    }
    // Restored, or the session is lost: the caller gets the original refusal. In the lost case
    // aside stays set.
    m_error = refused;
    return false;
}

// The server answers a rename onto a folder with a bare "Failure": the error then says what holds the name.
bool QVSFTPChannel::refusedOnto(const QString &to)
{
    // The lookups in holdsNoFile() may overwrite m_error on their own failure. The assignment
    // below replaces it either way.
    const QVSSHError refused = m_error;
    m_error = m_session.isConnected() && holdsNoFile(to) ? QVSSHError::nameHoldsNoFile(to) : refused;
    return false;
}

// A folder, or a link that leads to no file.
bool QVSFTPChannel::holdsNoFile(const QString &path)
{
    // For anything but a link, only a directory counts.
    const std::optional<FileKind> own = kind(path, false);
    if (own != FileKind::SymbolicLink) {
        return own == FileKind::Directory;
    }
    // The link is followed: a directory, or a target that does not exist, holds no file. A failed
    // lookup gives false.
    const std::optional<FileKind> followed = kind(path);
    return followed == FileKind::Directory || followed == FileKind::Missing;
}

bool QVSFTPChannel::rename(const QString &from, const QString &to)
{
    if (!isConnected(to)) {
        return false;
    }
    const QByteArray source = from.toUtf8();
    const QByteArray target = to.toUtf8();
    // Overwrite, atomic and native renames are requested, but servers may still refuse a name that
    // exists.
    if (libssh2_sftp_rename_ex(m_sftp, source.constData(), unsigned(source.size()), target.constData(),
                               unsigned(target.size()),
                               LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE)
        != 0) {
        return fail(&QVSSHError::transfer, to);
    }
    return true;
}

std::optional<QStringList> QVSFTPChannel::list(const QString &path)
{
    if (!isConnected(path)) {
        return std::nullopt;
    }
    const QByteArray name = path.toUtf8();
    Handle handle(libssh2_sftp_open_ex(m_sftp, name.constData(), unsigned(name.size()), 0, 0, LIBSSH2_SFTP_OPENDIR),
                  &libssh2_sftp_close_handle);
    if (!handle) {
        // Listing failures are worded as folder-delete errors.
        fail(&QVSSHError::folderDelete, path);
        return std::nullopt;
    }
    QStringList entries;
    // The name buffer holds 4096 bytes. readdir_ex returns the name's length, 0 at the end of the
    // directory, and a negative value on error.
    QByteArray entry(4096, '\0');
    LIBSSH2_SFTP_ATTRIBUTES attributes {};
    for (;;) {
        const int length = libssh2_sftp_readdir_ex(handle.get(), entry.data(), size_t(entry.size()), nullptr, 0,
                                                   &attributes);
        if (length == 0) {
            return entries;
        }
        if (length < 0) {
            fail(&QVSSHError::folderDelete, path);
            return std::nullopt;
        }
        // The name is built from the returned length, not from a terminating zero.
        const QString entryName = QString::fromUtf8(entry.constData(), length);
        if (entryName != QLatin1String(".") && entryName != QLatin1String("..")) {
            entries.append(entryName);
        }
    }
}

bool QVSFTPChannel::removeFile(const QString &path)
{
    if (!isConnected(path)) {
        return false;
    }
    const QByteArray name = path.toUtf8();
    if (libssh2_sftp_unlink_ex(m_sftp, name.constData(), unsigned(name.size())) != 0) {
        return fail(&QVSSHError::fileDelete, path);
    }
    return true;
}

bool QVSFTPChannel::removeDirectory(const QString &path)
{
    if (!isConnected(path)) {
        return false;
    }
    const QByteArray name = path.toUtf8();
    // Each failure to remove a directory, including one that still holds entries, comes back as a
    // folder-delete error.
    if (libssh2_sftp_rmdir_ex(m_sftp, name.constData(), unsigned(name.size())) != 0) {
        return fail(&QVSSHError::folderDelete, path);
    }
    return true;
}
