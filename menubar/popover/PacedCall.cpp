/*
 * Wraps a single-shot QTimer. request() starts the timer only when it is idle, and the timeout
 * runs the work.
 */
#include "menubar/popover/PacedCall.h"

#include <utility>

PacedCall::PacedCall(int milliseconds, std::function<void()> work) : m_work(std::move(work))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(milliseconds);
    // The timer is the connection's context, so the connection ends with it.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_work(); });
}

void PacedCall::request()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void PacedCall::cancel()
{
    m_timer.stop();
}
