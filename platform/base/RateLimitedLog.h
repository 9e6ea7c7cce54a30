#pragma once

#include <QString>

#include <chrono>
#include <mutex>

// A warning that others can cause as often as they like, written at most once an interval with the count of the
// times it happened since its last line, so that they cannot grow the log without limit. Thread-safe.
class RateLimitedLog
{
public:
    RateLimitedLog(QString message, std::chrono::seconds interval);
    // Writes the count that no line has told yet.
    ~RateLimitedLog();
    RateLimitedLog(const RateLimitedLog &) = delete;
    RateLimitedLog &operator=(const RateLimitedLog &) = delete;

    void happened();

private:
    using Clock = std::chrono::steady_clock;

    void write();

    const QString m_message;
    const std::chrono::seconds m_interval;
    std::mutex m_mutex;
    Clock::time_point m_lastLine;
    bool m_written = false;
    unsigned long long m_untold = 0;
};
