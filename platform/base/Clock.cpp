/*
 * Supplies the current time, or the result of a function installed for tests; the function is read
 * and replaced under a mutex.
 */
#include "platform/base/Clock.h"

#include <mutex>

namespace {

std::mutex &overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<QDateTime()> &nowOverride()
{
    static std::function<QDateTime()> now;
    return now;
}

}

QDateTime Clock::now()
{
    // Copied under the lock and called outside it, so a slow override never holds the lock.
    std::function<QDateTime()> now;
    {
        std::lock_guard lock(overrideMutex());
        now = nowOverride();
    }
    return now ? now() : QDateTime::currentDateTime();
}

void Clock::setNowForTesting(std::function<QDateTime()> now)
{
    std::lock_guard lock(overrideMutex());
    nowOverride() = std::move(now);
}
