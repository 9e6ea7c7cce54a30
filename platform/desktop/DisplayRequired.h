#pragma once

#include <QByteArray>

// Qt ends a program that reaches no display with an abort, when its application object is made, after lines of its
// own about the platform plugins. While one of these lives, Qt's lines are held back: that end prints the program's
// own message alone and exits with the status given; once the application object is made, what was held goes out.
class DisplayRequired
{
public:
    DisplayRequired(const QByteArray &message, int status);
    ~DisplayRequired();

    DisplayRequired(const DisplayRequired &) = delete;
    DisplayRequired &operator=(const DisplayRequired &) = delete;

    // Whether the environment names a display for the platform Qt would take (DISPLAY, WAYLAND_DISPLAY), or asks for a
    // platform that needs none (QT_QPA_PLATFORM=offscreen). A terminal over ssh or a console names none.
    static bool isNamed();
};
