#pragma once

class QDBusMessage;
class QVariant;

// The desktop's light or dark preference (the freedesktop appearance setting through the settings portal).
class Appearance
{
public:
    static bool prefersDark();
    // The portal's Read call for the setting, and what its reply says.
    static QDBusMessage readCall();
    static bool prefersDark(const QDBusMessage &reply);
    // What the setting's value says, as a reply or the SettingChanged signal carries it.
    static bool isDark(const QVariant &colorScheme);
};
