/*
 * Counts each happened call under a mutex and writes the first at once, then at most one line per
 * interval, telling the count since the previous line; destruction writes any count still untold.
 */
#include "platform/base/RateLimitedLog.h"

#include "platform/base/Log.h"

RateLimitedLog::RateLimitedLog(QString message, std::chrono::seconds interval)
    : m_message(std::move(message)), m_interval(interval)
{
}

RateLimitedLog::~RateLimitedLog()
{
    if (m_untold > 0)
        write();
}

void RateLimitedLog::happened()
{
    std::lock_guard lock(m_mutex);
    ++m_untold;
    const Clock::time_point now = Clock::now();
    // The first call always writes, because m_lastLine means nothing until a line exists.
    if (m_written && now - m_lastLine < m_interval)
        return;
    write();
    m_lastLine = now;
}

void RateLimitedLog::write()
{
    FW_LOG_WARNING(m_written ? QStringLiteral("%1 (%2 times since the last such line)").arg(m_message).arg(m_untold)
                             : m_message);
    m_written = true;
    m_untold = 0;
}
