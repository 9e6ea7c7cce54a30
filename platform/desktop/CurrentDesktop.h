#pragma once

#include <QString>

// The desktop the program runs in, as the session names it, for advice that names what this desktop needs.
class CurrentDesktop
{
public:
    enum class Family { Gnome, Kde, Wlroots, Other };

    // From XDG_CURRENT_DESKTOP, else XDG_SESSION_DESKTOP or DESKTOP_SESSION; a sway that names itself in none of
    // them is known by its control socket (SWAYSOCK).
    static Family family();
};
