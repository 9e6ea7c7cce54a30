/*
 * Creates a file only when its name is free and writes it whole. Its mode is set through the open
 * descriptor, and the file is removed on any failure.
 */
#include "platform/files/ExclusiveFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(QFileDevice::Permissions permissions)
{
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    mode_t mode = 0;
    for (const auto &[permission, bit] : bits) {
        if (permissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}

QString ExclusiveFile::write(const QString &path, const QByteArray &contents, QFileDevice::Permissions permissions)
{
    const QByteArray name = QFile::encodeName(path);
    // The file is owner-only at first, and the requested mode is applied only after the contents
    // are written and flushed.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return lastError();
    QFile file;
    QString error;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        error = file.errorString();
    else if (file.write(contents) != contents.size() || !file.flush())
        error = file.errorString();
    else if (::fchmod(fd, modeOf(permissions)) != 0)
        error = lastError();
    // When QFile could not take the descriptor it does not own it, so it is closed here. Otherwise
    // file.close() closes it through AutoCloseHandle.
    if (!file.isOpen())
        ::close(fd);
    file.close();
    if (!error.isEmpty())
        ::unlink(name.constData());
    return error;
}
