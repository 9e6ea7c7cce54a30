/*
 * Turns a count of seconds into a short elapsed-time label by walking a table of units from
 * smallest to largest and taking the first whose minute limit lies above the count.
 */
#include "capture/ScreenRecording/ElapsedText.h"

#include <array>

namespace {

struct Unit
{
    qint64 belowMinutes;  // this unit is used below that many minutes
    qint64 minutes;       // minutes in one unit
    const char *letter;
};

constexpr qint64 minute = 60;
constexpr std::array<Unit, 5> units{{{60, 1, "m"},
                                     {1440, 60, "h"},
                                     {10080, 1440, "d"},
                                     {44640, 10080, "w"},
                                     {525960, 43200, "mo"}}};
constexpr qint64 minutesInYear = 525600;

}

QString ElapsedText::shortForm(qint64 seconds)
{
    // Negative counts show as "0s", and 59 seconds shows as "59s".
    if (seconds < minute)
        return QStringLiteral("%1s").arg(std::max<qint64>(seconds, 0));
    const qint64 minutes = seconds / minute;
    // Example: 7200 seconds is 120 minutes, which is not below 60 but is below 1440, so 120 / 60
    // gives "2h".
    for (const Unit &unit : units) {
        if (minutes < unit.belowMinutes)
            return QStringLiteral("%1%2").arg(minutes / unit.minutes).arg(QLatin1String(unit.letter));
    }
    return QStringLiteral("%1yr").arg(minutes / minutesInYear);
}
