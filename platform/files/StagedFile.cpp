/*
 * Places a file under a new name. place tries a hard link first and turns to copy on any failure
 * except an existing destination. copy opens both ends, tries a clone, falls back to sendfile, and
 * gives the new file the original's mode. Descriptor closes each opened descriptor on every return
 * path.
 */
#include "platform/files/StagedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const QString &path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

class Descriptor
{
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) { }
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

bool copyContents(int from, int to, off_t size)
{
    // FICLONE makes the new file share the original's extents; on any failure, such as another
    // file system, the bytes go through sendfile instead.
    if (::ioctl(to, FICLONE, from) == 0)
        return true;
    off_t offset = 0;
    while (offset < size) {
        // sendfile advances offset itself, so after an EINTR the loop asks again only for what is
        // left.
        const ssize_t sent = ::sendfile(to, from, &offset, static_cast<size_t>(size - offset));
        if (sent < 0 && errno != EINTR)
            return false;
        if (sent == 0)
            break;
    }
    return true;
}

QString copy(const QString &file, const QString &destination)
{
    const Descriptor from(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status{};
    if (from.get() < 0 || ::fstat(from.get(), &status) != 0)
        return systemError(file);
    const QByteArray to = QFile::encodeName(destination);
    // O_EXCL keeps an existing file from being overwritten, and 0600 keeps the copy private until
    // fchmod gives it the original's mode.
    const Descriptor out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return systemError(destination);
    if (!copyContents(from.get(), out.get(), status.st_size) || ::fchmod(out.get(), status.st_mode & 07777) != 0) {
        // The reason is taken before unlink, which could overwrite errno.
        const QString reason = systemError(destination);
        ::unlink(to.constData());
        return reason;
    }
    return {};
}

}

QString StagedFile::place(const QString &file, const QString &destination)
{
    // The link's target is taken, as a copy would read it.
    if (::linkat(AT_FDCWD, QFile::encodeName(file).constData(), AT_FDCWD, QFile::encodeName(destination).constData(),
                 AT_SYMLINK_FOLLOW)
        == 0)
        return {};
    if (errno == EEXIST)
        return systemError(destination);
    // Another file system, one without hard links, or the kernel's protection of other users' files.
    return copy(file, destination);
}
