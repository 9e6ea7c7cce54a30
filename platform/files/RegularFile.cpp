/*
 * Opens and reads only regular files. openRegular checks the path with stat and refuses any other
 * kind with a message built from kindOf. It then opens the file with flags that can neither block
 * nor take a terminal, and checks the descriptor again with fstat. read hands that descriptor to a
 * QFile and takes every byte, isReadable opens and closes it at once, and otherKind only calls
 * stat.
 */
#include "platform/files/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Empty for a regular file, so callers test isEmpty() to decide whether to refuse; stat follows
// links, so a link is judged by its target.
QString kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

QString refusal(const QString &kind)
{
    return QStringLiteral("file to open is %1, not a regular file").arg(kind);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The descriptor of the regular file at path, or -1 with the reason in *error. O_NONBLOCK keeps a FIFO put under
// the name after the first check from holding the open; O_NOCTTY keeps a terminal from becoming ours.
int openRegular(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0) {
        *error = errnoText();
        return -1;
    }
    if (const QString kind = kindOf(status.st_mode); !kind.isEmpty()) {
        *error = refusal(kind);
        return -1;
    }
    // O_NONBLOCK has no effect on reading a regular file, so readAll in read() still gets every
    // byte.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = errnoText();
        return -1;
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = refusal(kindOf(status.st_mode));
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}

std::optional<QByteArray> RegularFile::read(const QString &path, QString *error)
{
    const int descriptor = openRegular(path, error);
    if (descriptor < 0)
        return std::nullopt;
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor when it goes out of scope; only when
    // this open fails is the descriptor closed by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool RegularFile::isReadable(const QString &path, QString *error)
{
    const int descriptor = openRegular(path, error);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

QString RegularFile::otherKind(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return kindOf(status.st_mode);
}
