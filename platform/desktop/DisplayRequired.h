#pragma once

#include <QByteArray>

// Qt ends a program that reaches no display with an abort, when its application object is made. While one of these
// lives, that end prints the program's own message instead and exits with the status given.
class DisplayRequired
{
public:
    DisplayRequired(const QByteArray &message, int status);
    ~DisplayRequired();

    DisplayRequired(const DisplayRequired &) = delete;
    DisplayRequired &operator=(const DisplayRequired &) = delete;
};
