/*
 * Copies a file into a fresh folder only after the opened descriptor passes checks. make opens the
 * source without following links, fstats that descriptor, and refuses anything but a regular file
 * of the effective user with the expected size. The copy is made with O_EXCL, limited to exactly
 * that size and given the source's times. Any failure after the folder exists removes the whole
 * folder.
 */
#include "platform/files/PrivateCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 chunkSize = 256 * 1024;

QString systemError(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

// The descriptor in a QFile that closes it.
bool adopt(QFile &file, int fd, QIODevice::OpenMode mode)
{
    // When fd is negative nothing is opened, and errno still holds the reason open gave, for
    // systemError to report.
    return fd >= 0 && file.open(fd, mode, QFileDevice::AutoCloseHandle);
}

QString refusal(const struct stat &status, qint64 expectedSize)
{
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("owned by another account (uid %1)").arg(status.st_uid);
    if (status.st_size != expectedSize)
        return QStringLiteral("%1 bytes instead of the %2 seen").arg(status.st_size).arg(expectedSize);
    return {};
}

// Exactly `size` bytes: a file that grows or shrinks meanwhile is not the one that was checked.
QString copyBytes(QFile &from, QFile &to, qint64 size)
{
    qint64 copied = 0;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(chunkSize);
        if (chunk.isEmpty())
            return from.error() == QFileDevice::NoError ? QString() : from.errorString();
        copied += chunk.size();
        // Checked for each chunk before it is written, so a growing file stops the copy as soon as
        // it passes the size rather than filling the disk.
        if (copied > size)
            return QStringLiteral("the file grew while it was copied");
        if (to.write(chunk) != chunk.size())
            return to.errorString();
    }
    if (!to.flush())
        return to.errorString();
    return copied == size ? QString() : QStringLiteral("the file shrank while it was copied");
}

QString copyInto(QFile &source, const struct stat &status, const QString &copy)
{
    QFile target;
    const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (!adopt(target, fd, QIODevice::WriteOnly))
        return systemError(QStringLiteral("making %1").arg(copy));
    if (const QString error = copyBytes(source, target, status.st_size); !error.isEmpty())
        return error;
    // futimens takes the access time first and the modification time second. Setting them through
    // the target's descriptor dates exactly the file that was written.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return ::futimens(target.handle(), times) == 0 ? QString() : systemError(QStringLiteral("dating %1").arg(copy));
}

}

PrivateCopy::Result PrivateCopy::make(const QString &path, qint64 expectedSize, const QString &folder)
{
    // Non-blocking, so that a pipe planted under the name cannot hold the open.
    QFile source;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!adopt(source, fd, QIODevice::ReadOnly))
        return {{}, systemError(QStringLiteral("opening %1").arg(path))};
    struct stat status = {};
    if (::fstat(source.handle(), &status) != 0)
        return {{}, systemError(QStringLiteral("checking %1").arg(path))};
    if (const QString refused = refusal(status, expectedSize); !refused.isEmpty())
        return {{}, QStringLiteral("%1 is %2").arg(path, refused)};

    // mkdtemp replaces the six X's and makes the folder 0700.
    QByteArray folderTemplate = QFile::encodeName(QDir(folder).filePath(QStringLiteral("copy-XXXXXX")));
    if (::mkdtemp(folderTemplate.data()) == nullptr)
        return {{}, systemError(QStringLiteral("making a folder in %1").arg(folder))};
    const QString copyFolder = QFile::decodeName(folderTemplate);
    const QString copy = QDir(copyFolder).filePath(QFileInfo(path).fileName());
    if (const QString error = copyInto(source, status, copy); !error.isEmpty()) {
        QDir(copyFolder).removeRecursively();
        return {{}, error};
    }
    return {copy, {}};
}
