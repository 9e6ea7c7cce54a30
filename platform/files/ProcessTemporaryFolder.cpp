/*
 * Makes a folder of this process under the system temporary folder and holds an exclusive flock on
 * it while the object lives, so that other starts can tell a live run's folder from a leftover.
 * The constructor first removes the folders of earlier runs whose lock it can take, then tries
 * create up to three times. The destructor removes the folder before it drops the lock.
 */
#include "platform/files/ProcessTemporaryFolder.h"

#include "platform/base/Log.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Not QTemporaryDir's "<application>-XXXXXX", so that the folders of other code are never taken for leftovers.
const QString runPart = QStringLiteral("-run-");
const QByteArray randomPart = "XXXXXX";
constexpr int attempts = 3;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

int openFolder(const QByteArray &path)
{
    return open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isSameFile(int descriptor, const QByteArray &path)
{
    struct stat opened = {};
    struct stat named = {};
    // Equal device and inode show that the name still leads to the folder the descriptor holds,
    // and lstat keeps a link at that name from passing.
    return fstat(descriptor, &opened) == 0 && lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

}

ProcessTemporaryFolder::ProcessTemporaryFolder(const QString &prefix)
{
    removeLeftovers(prefix);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (create(prefix))
            break;
    }
}

ProcessTemporaryFolder::~ProcessTemporaryFolder()
{
    if (m_path.isEmpty())
        return;
    QDir(m_path).removeRecursively();
    close(m_lock);
}

QString ProcessTemporaryFolder::path() const
{
    return m_path;
}

QString ProcessTemporaryFolder::errorString() const
{
    return m_error;
}

void ProcessTemporaryFolder::removeLeftovers(const QString &prefix)
{
    const QDir temporary(QDir::tempPath());
    // The six "?" match the six characters that mkdtemp puts in place of "XXXXXX".
    const QStringList candidates =
        temporary.entryList({prefix + runPart + QStringLiteral("??????")}, QDir::Dirs | QDir::Hidden);
    for (const QString &name : candidates) {
        const QByteArray path = QFile::encodeName(temporary.filePath(name));
        const int folder = openFolder(path);
        struct stat status = {};
        // Only this user's, and only when no running process holds it.
        if (folder >= 0 && fstat(folder, &status) == 0 && status.st_uid == getuid()
            && flock(folder, LOCK_EX | LOCK_NB) == 0 && isSameFile(folder, path)) {
            FW_LOG_INFO(QStringLiteral("Removing %1, left behind by an ended run").arg(temporary.filePath(name)));
            QDir(temporary.filePath(name)).removeRecursively();
        }
        // Closing the descriptor drops the lock, whether or not the folder was removed.
        if (folder >= 0)
            close(folder);
    }
}

bool ProcessTemporaryFolder::create(const QString &prefix)
{
    QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefix + runPart) + randomPart;
    // mkdtemp makes it 0700.
    if (!mkdtemp(path.data())) {
        m_error = systemError();
        return false;
    }
    const int lock = openFolder(path);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        m_error = systemError();
        if (lock >= 0)
            close(lock);
        return false;
    }
    // Another start may have taken the folder for a leftover before the lock was on it.
    if (!isSameFile(lock, path)) {
        m_error = QStringLiteral("%1 was removed while it was made").arg(QFile::decodeName(path));
        close(lock);
        return false;
    }
    // m_lock stays open until the destructor, since closing it earlier would let another start
    // remove the folder as a leftover.
    m_lock = lock;
    m_path = QFile::decodeName(path) + QLatin1Char('/');
    return true;
}
