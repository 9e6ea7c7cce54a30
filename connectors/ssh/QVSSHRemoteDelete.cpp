/*
 * Deletes a recorded upload over SFTP, but only after ownPath() shows that it lies exactly one
 * level inside the connection's folder. remove() checks the entry's kind without following links,
 * sends folders to removeFolder() and removes anything else as a file. removeFolder() removes the
 * folder's entries one by one before the folder itself. Failures are kept as a QVSSHError for
 * error().
 */
#include "connectors/ssh/QVSSHRemoteDelete.h"

#include "connectors/ssh/QVSFTPChannel.h"
#include "platform/base/Log.h"

#include <QStringList>

#include <optional>

namespace {

// The path's components without empty and "." ones; empty when any is "..".
std::optional<QStringList> componentsOf(const QString &path)
{
    QStringList components;
    // SkipEmptyParts drops the empty pieces that "//" and a leading or trailing "/" leave.
    for (const QString &component : path.split('/', Qt::SkipEmptyParts)) {
        if (component == QLatin1String("..")) {
            return std::nullopt;
        }
        if (component != QLatin1String(".")) {
            components.append(component);
        }
    }
    return components;
}

}

QVSSHRemoteDelete::QVSSHRemoteDelete(QVSFTPChannel &sftp, const QString &folder) : m_sftp(sftp), m_folder(folder)
{
}

QString QVSSHRemoteDelete::ownPath(const QString &folder, const QString &uploadedTo)
{
    const std::optional<QStringList> folderComponents = componentsOf(folder);
    const std::optional<QStringList> pathComponents = componentsOf(uploadedTo);
    const bool absolute = uploadedTo.startsWith('/');
    // For example, folder "/srv/up" with "/srv/up/./a.png" gives "/srv/up/a.png". The folder
    // "/srv/up" itself, "/srv/up/a/b" or the relative "srv/up/a.png" each give an empty result.
    if (!folderComponents || !pathComponents || folder.trimmed().isEmpty() || folder.startsWith('/') != absolute
        || pathComponents->size() != folderComponents->size() + 1
        || pathComponents->mid(0, folderComponents->size()) != *folderComponents) {
        return {};
    }
    return (absolute ? QStringLiteral("/") : QString()) + pathComponents->join('/');
}

bool QVSSHRemoteDelete::remove(const QString &uploadedTo)
{
    const QString path = ownPath(m_folder, uploadedTo);
    if (path.isEmpty()) {
        FW_LOG_WARNING(QStringLiteral("Not deleting %1: not inside %2").arg(uploadedTo, m_folder));
        m_error = QVSSHError::deleteRefused(m_folder, uploadedTo);
        return false;
    }
    // A link is removed itself, never followed: it could lead anywhere.
    const std::optional<QVSFTPChannel::FileKind> kind = m_sftp.kind(path, false);
    if (kind == QVSFTPChannel::FileKind::Directory) {
        return removeFolder(path);
    }
    if (!m_sftp.removeFile(path)) {
        m_error = QVSSHError::fileDelete(m_sftp.error().lastError());
        return false;
    }
    return true;
}

bool QVSSHRemoteDelete::removeFolder(const QString &path)
{
    const std::optional<QStringList> entries = m_sftp.list(path);
    // A failed listing is treated as a folder with no entries, which leaves the outcome to
    // removeDirectory().
    for (const QString &entry : entries.value_or(QStringList())) {
        // A name containing a slash would address something other than a direct entry, so it is
        // skipped.
        if (entry.contains('/')) {
            continue;
        }
        const QString entryPath = path + '/' + entry;
        FW_LOG_INFO(QStringLiteral("deleting %1").arg(entryPath));
        m_sftp.removeFile(entryPath);
    }
    if (!m_sftp.removeDirectory(path)) {
        m_error = QVSSHError::folderDelete(m_sftp.error().lastError());
        return false;
    }
    return true;
}
