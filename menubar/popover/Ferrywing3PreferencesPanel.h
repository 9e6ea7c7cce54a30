#pragma once

#include <QString>

// The open panel in which the user picks the preferences file of Ferrywing 3.
class Ferrywing3PreferencesPanel
{
public:
    // Starts in folder; returns the chosen file, empty when cancelled.
    static QString choose(const QString &folder);
};
