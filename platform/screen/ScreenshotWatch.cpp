/*
 * Reports new screenshot files in the watched folders once they stop changing. start records the
 * names already present in m_known, so those files are never reported. folderChanged puts unseen
 * names that look like screenshots and are regular files into m_pending and starts the settle
 * timer. On each tick, checkPending compares every pending file with its previous size and time
 * stamp, drops files that have vanished and reports the ones that stayed the same. stop clears all
 * of this state.
 */
#include "platform/screen/ScreenshotWatch.h"

#include "platform/base/Log.h"
#include "platform/screen/ScreenshotWatchNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A file whose size and time stamp stay the same over this long is taken as written.
constexpr int settleIntervalMs = 1000;

}

ScreenshotWatch::ScreenshotWatch(QObject *parent) : QObject(parent)
{
    m_settleTimer.setInterval(settleIntervalMs);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ScreenshotWatch::folderChanged);
    connect(&m_settleTimer, &QTimer::timeout, this, &ScreenshotWatch::checkPending);
}

void ScreenshotWatch::start(const QStringList &folders)
{
    QStringList absolute;
    for (const QString &folder : folders)
        absolute << QDir(folder).absolutePath();
    // The same folders, once made absolute, keep the current state, so files still being written
    // are not forgotten.
    if (absolute == m_folders)
        return;
    stop();
    m_folders = absolute;
    for (const QString &folder : std::as_const(m_folders)) {
        m_watcher.addPath(folder);
        const QStringList names = fileNamesIn(folder);
        m_known.insert(folder, QSet<QString>(names.cbegin(), names.cend()));
    }
}

void ScreenshotWatch::stop()
{
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folders.clear();
    m_known.clear();
    m_pending.clear();
    m_settleTimer.stop();
}

QStringList ScreenshotWatch::folders() const
{
    return m_folders;
}

void ScreenshotWatch::folderChanged(const QString &folder)
{
    const QDir directory(folder);
    const QStringList names = fileNamesIn(folder);
    QSet<QString> &known = m_known[folder];
    for (const QString &name : names) {
        if (known.contains(name) || !ScreenshotWatchNames::isScreenshot(name))
            continue;
        const QFileInfo file(directory.filePath(name));
        if (file.isFile() && !file.isSymLink()) {
            // A new entry starts with size -1, so the first tick only records the file. For
            // example, a file that is 5000 bytes at one tick and still 5000 bytes with the same
            // time stamp at the next is reported then, one to two seconds after it appeared.
            m_pending.insert(file.absoluteFilePath(), {});
            FW_LOG_INFO(QStringLiteral("New screenshot, waiting until it is written: %1").arg(file.absoluteFilePath()));
        }
    }
    // A name that was removed counts as new when it appears again.
    known = QSet<QString>(names.cbegin(), names.cend());
    if (!m_pending.isEmpty() && !m_settleTimer.isActive())
        m_settleTimer.start();
}

void ScreenshotWatch::checkPending()
{
    QList<std::pair<QString, qint64>> settled;
    for (auto pending = m_pending.begin(); pending != m_pending.end();) {
        const QFileInfo file(pending.key());
        if (!file.exists()) {
            pending = m_pending.erase(pending);
            continue;
        }
        // An empty file is never taken as written, even if it stays the same.
        if (file.size() > 0 && file.size() == pending->size && file.lastModified() == pending->modified) {
            settled.append({pending.key(), pending->size});
            pending = m_pending.erase(pending);
            continue;
        }
        pending->size = file.size();
        pending->modified = file.lastModified();
        ++pending;
    }
    if (m_pending.isEmpty())
        m_settleTimer.stop();
    // Signals go out only after the loop, so a slot that calls start or stop cannot change
    // m_pending while it is being iterated.
    for (const auto &[path, size] : settled)
        emit screenshotAdded(path, size);
}

QStringList ScreenshotWatch::fileNamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
