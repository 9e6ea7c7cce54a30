#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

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

}

void Dispatch::main(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void Dispatch::mainSync(const Work &work)
{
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
    const int milliseconds = static_cast<int>(seconds * 1000);
    main([milliseconds, work = std::move(work)] {
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), work);
    });
}

void Dispatch::global(Priority priority, Work work)
{
    poolFor(priority).start(std::move(work));
}

bool Dispatch::isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
