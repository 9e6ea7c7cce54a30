#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

// Reports the screenshots that appear in the watched folders: files named as the desktop's screenshot tools name
// them (ScreenshotWatchNames), regular files only, that were not there when the watch started. A file is reported
// once, when its size has stopped changing, so a tool still writing it is never cut short; with that size, which is
// all a user of the file may trust: the name can point elsewhere by the time it is read (PrivateCopy).
class ScreenshotWatch : public QObject
{
    Q_OBJECT
public:
    explicit ScreenshotWatch(QObject *parent = nullptr);

    // Watches these folders instead of the ones before; files already in them are never reported. Asked for the
    // folders it already watches, it carries on, keeping the files that are still being written.
    void start(const QStringList &folders);
    void stop();
    QStringList folders() const;

signals:
    void screenshotAdded(const QString &path, qint64 size);

private:
    struct Pending
    {
        qint64 size = -1;
        QDateTime modified;
    };

    void folderChanged(const QString &folder);
    void checkPending();
    static QStringList fileNamesIn(const QString &folder);

    QFileSystemWatcher m_watcher;
    QStringList m_folders;
    QHash<QString, QSet<QString>> m_known;  // by folder: the names present at the start or seen since
    QHash<QString, Pending> m_pending;
    QTimer m_settleTimer;
};
