/*
 * Runs work in one of three places: on the main thread through the application object's event
 * queue, on one of two thread pools made on first use, or on the main thread after a delay.
 * finishGlobalWork waits for both pools to empty while delivering main-thread events.
 */
#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// Both pools are made on first use and never deleted. Low runs up to 16 threads at low priority;
// High runs up to 8 at default priority.
QThreadPool &poolFor(Dispatch::Priority priority)
{
    // Uploads and tests hold their thread for a whole session, so the pools are wider than the core count.
    static QThreadPool *low = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(16);
        pool->setThreadPriority(QThread::LowPriority);
        return pool;
    }();
    static QThreadPool *high = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(8);
        return pool;
    }();
    return priority == Dispatch::Priority::Low ? *low : *high;
}

// Short, so that pooled work waiting for the main thread is not held long.
constexpr int pollMilliseconds = 10;

std::array<QThreadPool *, 2> globalPools()
{
    return {&poolFor(Dispatch::Priority::Low), &poolFor(Dispatch::Priority::High)};
}

bool globalPoolsDone(int milliseconds)
{
    const std::array<QThreadPool *, 2> pools = globalPools();
    // all_of stops at the first pool that is still busy, so the second pool is waited on only once
    // the first is done.
    return std::ranges::all_of(pools, [milliseconds](QThreadPool *pool) { return pool->waitForDone(milliseconds); });
}
}

void Dispatch::main(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void Dispatch::mainSync(const Work &work)
{
    // A blocking queued call from the main thread to itself would wait forever on its own event
    // loop, hence the inline call.
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

void Dispatch::onMainThread(Work work, QObject *context)
{
    if (isMainThread())
        work();
    else
        QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void Dispatch::after(double seconds, Work work)
{
    // Truncates, so 0.0015 s becomes 1 ms. Posting first means the timer is started from the main
    // thread, whatever thread calls after().
    const int milliseconds = static_cast<int>(seconds * 1000);
    main([milliseconds, work = std::move(work)] {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), work);
    });
}

void Dispatch::global(Priority priority, Work work)
{
    poolFor(priority).start(std::move(work));
}

int Dispatch::finishGlobalWork(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    do {
        QCoreApplication::sendPostedEvents();
        // What the last tasks posted may have started more.
        if (globalPoolsDone(pollMilliseconds)) {
            QCoreApplication::sendPostedEvents();
            // A zero wait checks that the events just delivered queued no new pool work.
            if (globalPoolsDone(0))
                return 0;
        }
    } while (!deadline.hasExpired());
    int running = 0;
    for (const QThreadPool *pool : globalPools())
        running += pool->activeThreadCount();
    // After a timeout the result is at least 1, so 0 always means the pools finished, even when no
    // thread is counted active.
    return std::max(running, 1);
}

bool Dispatch::isMainThread()
{
    // False before the application object exists and after it is gone.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
