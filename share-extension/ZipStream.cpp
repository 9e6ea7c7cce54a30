/*
 * Streams a zip archive through a local socket pair: the constructor starts a writer thread that
 * walks the items with ArchiveItems::walk and writes each entry through libarchive into one
 * socket, while read pulls the bytes from the other. The writer blocks in send whenever the reader
 * has not taken what it wrote. When it stops, the writer stores its reason, empty on success, in
 * m_error under m_mutex and closes its socket; read then sees the end of the stream, joins the
 * writer and returns 0 or that reason. The destructor shuts the reading socket down so a blocked
 * writer fails and can be joined.
 */
#include "share-extension/ZipStream.h"

#include "platform/files/ArchiveItems.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// Each file is read 256 KiB at a time on the writer thread.
constexpr qint64 readSize = 256 * 1024;

using Archive = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

QString systemError(const QByteArray &path)
{
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
}

QString archiveError(const QString &name, archive *zip)
{
    return QStringLiteral("%1: %2").arg(name, QString::fromUtf8(archive_error_string(zip)));
}

// socket is the address of m_writing given to archive_write_open; a negative return with the error
// set fails libarchive's current write and so ends the walk.
la_ssize_t sendToReader(archive *zip, void *socket, const void *data, size_t size)
{
    ssize_t sent = -1;
    do
        sent = ::send(*static_cast<const int *>(socket), data, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        archive_set_error(zip, errno, "The archive's reader has gone");
    return sent;
}

}

ZipStream::ZipStream(QStringList items, QString root)
{
    // A socket pair rather than a pipe: a send to a reader that has gone fails instead of raising SIGPIPE.
    int sockets[2] = {-1, -1};
    // On failure no thread starts and m_reading stays -1, so read gets length 0, finds nothing to
    // join and returns -1 with this reason.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        m_error = QStringLiteral("Unable to make the archive: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_reading = sockets[0];
    m_writing = sockets[1];
    // Started only after both descriptors are stored, since write sends on m_writing.
    m_writer = std::thread([this, items = std::move(items), root = std::move(root)] { write(items, root); });
}

ZipStream::~ZipStream()
{
    // Shutting the reading end makes a writer blocked in send fail, so the join cannot hang; the
    // socket is closed only after the join.
    if (m_reading >= 0)
        shutdown(m_reading, SHUT_RDWR);
    if (m_writer.joinable())
        m_writer.join();
    if (m_reading >= 0)
        close(m_reading);
}

qint64 ZipStream::read(char *buffer, qint64 capacity, QString *error)
{
    ssize_t length = 0;
    if (m_reading >= 0) {
        do
            length = ::recv(m_reading, buffer, static_cast<size_t>(capacity), 0);
        while (length < 0 && errno == EINTR);
    }
    if (length > 0)
        return length;
    if (length < 0) {
        *error = QStringLiteral("Unable to read the archive: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // The writer has closed its end: the archive is complete unless it said why not.
    if (m_writer.joinable())
        m_writer.join();
    // The writer stored its reason before closing its socket, so after the join m_error is final.
    std::lock_guard lock(m_mutex);
    if (m_error.isEmpty())
        return 0;
    *error = m_error;
    return -1;
}

void ZipStream::write(const QStringList &items, const QString &root)
{
    Archive zip(archive_write_new(), archive_write_free);
    m_fileBuffer.resize(readSize);
    QString reason;
    // One byte per last block, so the output is not padded to a block size.
    if (!zip || archive_write_set_format_zip(zip.get()) != ARCHIVE_OK
        || archive_write_set_format_option(zip.get(), "zip", "hdrcharset", "UTF-8") != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(zip.get(), 1) != ARCHIVE_OK
        || archive_write_open(zip.get(), &m_writing, nullptr, &sendToReader, nullptr) != ARCHIVE_OK) {
        reason = zip ? archiveError(QStringLiteral("zip"), zip.get()) : QStringLiteral("Out of memory");
    } else {
        reason = ArchiveItems::walk(items, root,
                                    [&](const QString &name, const QByteArray &path, const struct stat &status) {
                                        return addEntry(zip.get(), name, path, status);
                                    });
        // The archive is finished only when every entry was added; any earlier reason is kept as
        // it is.
        if (reason.isEmpty() && archive_write_close(zip.get()) != ARCHIVE_OK)
            reason = archiveError(QStringLiteral("zip"), zip.get());
    }
    {
        std::lock_guard lock(m_mutex);
        m_error = reason;
    }
    // Closing the writing end is what lets read see the end of the stream.
    close(m_writing);
}

// Sockets, pipes and devices are left out: reading a pipe could block for ever. A link's own text is stored.
QString ZipStream::addEntry(archive *zip, const QString &name, const QByteArray &path, const struct stat &status)
{
    // Returning an empty reason skips such entries without failing the archive.
    if (!S_ISLNK(status.st_mode) && !S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        return {};
    Entry entry(archive_entry_new(), archive_entry_free);
    archive_entry_copy_stat(entry.get(), &status);
    archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
    if (S_ISLNK(status.st_mode)) {
        char target[PATH_MAX];
        // One byte is kept for the terminator; an empty or failed read of the link fails the
        // archive.
        const ssize_t length = ::readlink(path.constData(), target, sizeof target - 1);
        if (length <= 0)
            return systemError(path);
        target[length] = '\0';
        archive_entry_set_symlink(entry.get(), target);
    }
    // Warnings are accepted; only results below ARCHIVE_OK fail.
    if (archive_write_header(zip, entry.get()) < ARCHIVE_OK)
        return archiveError(name, zip);
    // Only regular files carry data; folders and links are headers alone.
    return S_ISREG(status.st_mode) ? addData(zip, path) : QString();
}

QString ZipStream::addData(archive *zip, const QByteArray &path)
{
    const int file = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return systemError(path);
    QString reason;
    for (;;) {
        // Interrupted reads are retried, 0 ends the file, and a read or write error stops with its
        // reason; the file is closed in every case.
        const ssize_t length = ::read(file, m_fileBuffer.data(), static_cast<size_t>(m_fileBuffer.size()));
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            reason = systemError(path);
        else if (length > 0 && archive_write_data(zip, m_fileBuffer.constData(), static_cast<size_t>(length)) < 0)
            reason = archiveError(QFile::decodeName(path), zip);
        if (length <= 0 || !reason.isEmpty())
            break;
    }
    ::close(file);
    return reason;
}
