#pragma once

// The desktop's light or dark preference (the freedesktop appearance setting through the settings portal).
class Appearance
{
public:
    static bool prefersDark();
};
