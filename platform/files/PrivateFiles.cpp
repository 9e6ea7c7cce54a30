#include "platform/files/PrivateFiles.h"

#include "platform/base/Log.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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

bool PrivateFiles::write(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        && file.write(bytes) == bytes.size() && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}
