/*
 * Opens a lock file beside the socket path once, in the constructor, and takes an exclusive
 * non-blocking flock on it in acquire. The descriptor stays open until destruction, and closing it
 * releases the lock.
 */
#include "platform/process/InstanceLock.h"

#include "platform/base/Log.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString &socketPath)
{
    if (socketPath.isEmpty())
        return;
    const QString path = socketPath + QStringLiteral(".lock");
    // O_NOFOLLOW makes the open fail on a symbolic link. The 0600 mode applies only when the file
    // is created.
    m_descriptor = open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_descriptor < 0)
        FW_LOG_ERROR(QStringLiteral("Unable to open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

InstanceLock::~InstanceLock()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool InstanceLock::acquire()
{
    // A descriptor that failed to open, or a lock already held, counts as success; repeated calls
    // do not lock again.
    if (m_descriptor < 0 || m_held)
        return true;
    // Bound to this open file, not to the process: the programs this one starts never inherit it (O_CLOEXEC).
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        return true;
    }
    // Another open file holds the lock.
    if (errno == EWOULDBLOCK)
        return false;
    FW_LOG_ERROR(QStringLiteral("Unable to lock the instance: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Any other failure is logged and treated as holding, so the start goes ahead uncoordinated.
    return true;
}
