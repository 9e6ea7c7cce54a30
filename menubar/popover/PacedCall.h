#pragma once

#include <QTimer>

#include <functional>

// Runs its work at most once an interval: the first request schedules a run at the interval's end, the requests
// that follow before it are folded into that run. Requests that keep coming cannot put the run off.
class PacedCall
{
public:
    // A modest frame rate for what moves in the popover: each frame drawn holds up the uploads, whose steps are
    // handled on the same thread.
    static constexpr int frameMilliseconds = 40;

    PacedCall(int milliseconds, std::function<void()> work);

    void request();
    // Drops the scheduled run, for a caller that has just done the work itself.
    void cancel();

private:
    QTimer m_timer;
    std::function<void()> m_work;
};
