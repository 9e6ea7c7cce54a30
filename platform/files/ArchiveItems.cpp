/*
 * Hands each archive entry to the caller's add callback and stops at the first non-empty reason.
 * walk offers the root as a made-up folder, then passes each item to walkItem. walkItem uses stat,
 * so a named item is taken through a link, and sends a folder on to walkFolder. walkFolder lists
 * everything below the folder with lstat.
 */
#include "platform/files/ArchiveItems.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

QString systemError(const QString &path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// "photos" for both "/a/photos" and "/a/photos/".
QString itemName(QString path)
{
    // Stops at one character, so "/" keeps its slash instead of becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).fileName();
}

QString walkFolder(const QString &name, const QString &folder, const ArchiveItems::Add &add)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Without FollowSymlinks the walk never enters a linked folder.
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QByteArray localPath = QFile::encodeName(path);
        struct stat status
        {};
        if (::lstat(localPath.constData(), &status) != 0)
            return systemError(path);
        // Example: name "photos", folder "/a/photos" and path "/a/photos/x/y.jpg" give
        // "photos/x/y.jpg", since mid skips the prefix "/a/photos/".
        const QString reason = add(name + QLatin1Char('/') + path.mid(prefix.size()), localPath, status);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

QString walkItem(const QString &name, const QString &item, const ArchiveItems::Add &add)
{
    const QByteArray localPath = QFile::encodeName(item);
    struct stat status
    {};
    if (::stat(localPath.constData(), &status) != 0)
        return systemError(item);
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        return QStringLiteral("%1: Not a file or folder").arg(item);
    const QString reason = add(name, localPath, status);
    // A folder that add rejected is not walked, and a file has nothing below it.
    if (!reason.isEmpty() || !S_ISDIR(status.st_mode))
        return reason;
    return walkFolder(name, item, add);
}

}

QString ArchiveItems::walk(const QStringList &items, const QString &root, const Add &add)
{
    if (!root.isEmpty()) {
        struct stat folder
        {};
        // The root exists only in the archive, so its status is made up: a folder with mode 0755
        // and every other field zero.
        folder.st_mode = S_IFDIR | 0755;
        const QString reason = add(root, {}, folder);
        if (!reason.isEmpty())
            return reason;
    }
    const QString prefix = root.isEmpty() ? QString() : root + QLatin1Char('/');
    for (const QString &item : items) {
        const QString reason = walkItem(prefix + itemName(item), item, add);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}
