/*
 * Keeps a mutex-guarded set of running upload engines. On stopAll() it aborts them and answers the
 * waiting callback once, either when the set empties or when the timer fires.
 */
#include "upload/engine/RunningUploads.h"

#include "platform/base/Dispatch.h"
#include "upload/engine/UploadEngine.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QTimer>

namespace {

struct Registry
{
    QMutex mutex;
    QSet<UploadEngine *> engines;
    // Never reset once set, so every engine added after stopAll() is aborted at once.
    bool stopping = false;
    std::function<void(bool)> ended;
};

Registry &registry()
{
    static Registry shared;
    return shared;
}

// Whichever comes first, the last upload's end or the time running out, answers; the other finds nothing to do.
void answer(bool allEnded)
{
    Registry &running = registry();
    std::function<void(bool)> ended;
    {
        QMutexLocker lock(&running.mutex);
        // Taking the callback out under the lock means the second caller finds it empty, so ended
        // runs only once; it is then called outside the lock.
        ended = std::exchange(running.ended, nullptr);
    }
    if (ended)
        ended(allEnded);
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
    if (running.stopping && running.engines.isEmpty())
        Dispatch::main([] { answer(true); });
}

void RunningUploads::stopAll(int milliseconds, std::function<void(bool allEnded)> ended)
{
    Registry &running = registry();
    QMutexLocker lock(&running.mutex);
    running.stopping = true;
    running.ended = std::move(ended);
    for (UploadEngine *engine : std::as_const(running.engines))
        engine->setAbortUpload(true);
    if (running.engines.isEmpty())
        Dispatch::main([] { answer(true); });
    // The timer always fires; after an earlier answer(true) it finds nothing to do, and otherwise
    // it answers false.
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), [] { answer(false); });
}
