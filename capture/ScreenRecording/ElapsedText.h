#pragma once

#include <QString>

// The short form of a relative date: a whole number and a unit letter, truncated ("42s", "1m", "3h", "2d", "1w",
// "5mo", "1yr").
class ElapsedText
{
public:
    static QString shortForm(qint64 seconds);
};
