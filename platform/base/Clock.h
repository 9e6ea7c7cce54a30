#pragma once

#include <QDateTime>

#include <functional>

// "Now", replaceable in tests (time stamps, time windows, dated file names).
class Clock
{
public:
    static QDateTime now();
    static void setNowForTesting(std::function<QDateTime()> now);  // empty restores the system clock
};
