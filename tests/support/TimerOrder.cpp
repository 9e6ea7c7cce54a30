/*
 * Schedules a check on a precise single-shot timer and spins the event loop until the check has
 * reported, relying on timers firing in due order.
 */
#include "tests/support/TimerOrder.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <optional>

struct TimerOrder::Check::State
{
    // Its timer goes with it, so that a check still waiting after a timeout never runs.
    QObject frame;
    // Empty until the timer fires; then holds what the check returned.
    std::optional<bool> said;
};

TimerOrder::Check::Check(int milliseconds, std::function<bool()> check) : m_state(std::make_unique<State>())
{
    // The frame is the timer's context object, so destroying the Check destroys the frame and
    // cancels a timer that has not fired yet.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &m_state->frame,
                       [state = m_state.get(), check = std::move(check)] { state->said = check(); });
}

TimerOrder::Check::~Check() = default;

bool TimerOrder::Check::result(int timeoutMs)
{
    // False both on timeout and when the check itself said false.
    return QTest::qWaitFor([this] { return m_state->said.has_value(); }, timeoutMs) && *m_state->said;
}

bool TimerOrder::checkAt(int milliseconds, const std::function<bool()> &check, int timeoutMs)
{
    // The temporary Check is destroyed after result, which cancels the timer if it is still
    // pending.
    return Check(milliseconds, check).result(timeoutMs);
}

bool TimerOrder::waitPast(int milliseconds, int timeoutMs)
{
    const auto past = [] { return true; };
    return checkAt(milliseconds, past, timeoutMs);
}
