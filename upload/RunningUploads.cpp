/*
 * Tracks the engines whose transports are running in a mutex-guarded set, so a quit can abort them
 * all and wait for them. remove wakes the waiter after each end, and once stopping is set, every
 * engine added later is aborted as it registers.
 */
#include "upload/RunningUploads.h"

#include "upload/UploadEngine.h"

#include <QMutex>
#include <QSet>
#include <QWaitCondition>

namespace {

struct Registry
{
    QMutex mutex;
    QWaitCondition ended;
    QSet<UploadEngine *> engines;
    bool stopping = false;
};

Registry &registry()
{
    static Registry shared;
    return shared;
}

}

void RunningUploads::add(UploadEngine &engine)
{
    Registry &running = registry();
    QMutexLocker lock(&running.mutex);
    running.engines.insert(&engine);
    if (running.stopping)
        engine.setAbortUpload(true);
}

void RunningUploads::remove(UploadEngine &engine)
{
    Registry &running = registry();
    QMutexLocker lock(&running.mutex);
    running.engines.remove(&engine);
    // Every removal wakes all waiters; stopAll checks the set again itself.
    running.ended.wakeAll();
}

bool RunningUploads::stopAll(QDeadlineTimer deadline)
{
    Registry &running = registry();
    QMutexLocker lock(&running.mutex);
    // stopping is never cleared, so every upload that registers after stopAll starts aborted.
    running.stopping = true;
    for (UploadEngine *engine : std::as_const(running.engines))
        engine->setAbortUpload(true);
    while (!running.engines.isEmpty()) {
        // wait releases the mutex while it sleeps so that remove can run, and it returns false
        // once the deadline has passed.
        if (!running.ended.wait(&running.mutex, deadline))
            return false;
    }
    return true;
}
