#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The plain user default "queue": paths waiting for the running upload to end, oldest first.
class UploadQueue
{
public:
    static void append(const QStringList &paths);
    // Takes the oldest path out, with every other copy of it; nullopt when the queue is empty.
    static std::optional<QString> takeFirst();
    // Starts the first path and queues the others, copies of the first left out; returns what was queued.
    static QStringList uploadFirstQueueRest(QStringList paths, const std::function<void(const QString &)> &start);
};
