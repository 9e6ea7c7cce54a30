#include "tests/support/TimerOrder.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <optional>

bool TimerOrder::checkAt(int milliseconds, const std::function<bool()> &check, int timeoutMs)
{
    std::optional<bool> said;
    // Gone with this frame, so that a timer still waiting after a timeout never runs.
    const QObject frame;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &frame, [&] { said = check(); });
    return QTest::qWaitFor([&] { return said.has_value(); }, timeoutMs) && *said;
}

bool TimerOrder::waitPast(int milliseconds, int timeoutMs)
{
    const auto past = [] { return true; };
    return checkAt(milliseconds, past, timeoutMs);
}
