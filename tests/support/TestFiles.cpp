/*
 * Writes test files together with their parent folders, and reads raw permission bits with lstat.
 */
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool TestFiles::write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

unsigned TestFiles::mode(const QString &path)
{
    struct stat status = {};
    // The mask drops the file-type bits, so a 0644 file gives 0644; a missing path gives 0.
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}
