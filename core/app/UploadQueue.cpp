/*
 * Keeps waiting paths in the plain "queue" default as one list. Each change goes through one
 * update of that list and is followed by a synchronize, so a taken path does not come back after a
 * restart.
 */
#include "core/app/UploadQueue.h"

#include "core/CoreSettings.h"
#include "platform/plist/UserDefaults.h"

#include <QVariantList>

void UploadQueue::append(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    UserDefaults &defaults = UserDefaults::standard();
    defaults.update(CoreSettings::queue.key, [&paths](const QVariant &current) {
        QVariantList queue = current.toList();
        // Paths go in as given; duplicates already queued are kept and counted again.
        for (const QString &path : paths)
            queue.append(path);
        return QVariant(queue);
    });
    defaults.synchronize();
}

std::optional<QString> UploadQueue::takeFirst()
{
    std::optional<QString> first;
    UserDefaults &defaults = UserDefaults::standard();
    defaults.update(CoreSettings::queue.key, [&first](const QVariant &current) {
        QVariantList queue = current.toList();
        // Returns the stored value unchanged, so an empty queue is neither rewritten nor
        // synchronized.
        if (queue.isEmpty())
            return current;
        first = queue.first().toString();
        // Every copy goes: a queue [a, b, a] yields a and leaves [b].
        queue.removeAll(QVariant(*first));
        return QVariant(queue);
    });
    if (first)
        defaults.synchronize();
    return first;
}

QStringList UploadQueue::uploadFirstQueueRest(QStringList paths, const std::function<void(const QString &)> &start)
{
    if (paths.isEmpty())
        return {};
    const QString first = paths.first();
    // The first path starts before the rest is queued. For example, [x, y, x] starts x, queues [y]
    // and returns [y].
    start(first);
    paths.removeAll(first);
    append(paths);
    return paths;
}
