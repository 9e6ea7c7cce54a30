#include "platform/files/PrivateFiles.h"

#include "platform/base/Log.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemError(const char *step, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        offset += written;
    }
    return true;
}

// The folder's entry for the new name reaches the disk too, or a power cut could bring the old file back.
bool syncFolder(const QByteArray &folder)
{
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    const int reason = errno;
    ::close(descriptor);
    errno = reason;
    return synced;
}

}

void PrivateFiles::restrictNewFiles()
{
    umask(S_IRWXG | S_IRWXO);
}

void PrivateFiles::restrict(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (lstat(name.constData(), &status) != 0 || S_ISLNK(status.st_mode) || (status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    if (chmod(name.constData(), status.st_mode & ~(S_IRWXG | S_IRWXO) & 07777) != 0)
        FW_LOG_ERROR(
            QStringLiteral("Unable to make %1 private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

// Every step is checked up to the rename: a full disk fails a write, its flush or its sync, and a buffered writer
// that lost such a failure would replace the file with an empty one. The rename replaces whatever entry holds the
// name, a link included, and never writes through it.
bool PrivateFiles::write(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temporary = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    QString reason;
    // mkostemp makes the file 0600 under a name nobody held.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        reason = systemError("Cannot create a file in", info.absolutePath());
    } else {
        if (!writeAll(descriptor, bytes))
            reason = systemError("Cannot write", path);
        else if (::fsync(descriptor) != 0)
            reason = systemError("Cannot flush", path);
        if (::close(descriptor) != 0 && reason.isEmpty())
            reason = systemError("Cannot close", path);
        if (reason.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
            reason = systemError("Cannot replace", path);
        if (!reason.isEmpty())
            ::unlink(temporary.constData());
        else if (!syncFolder(folder))
            // The new file is in place already: only a power cut now could bring the old one back.
            FW_LOG_WARNING(systemError("Cannot flush the folder of", path));
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}
