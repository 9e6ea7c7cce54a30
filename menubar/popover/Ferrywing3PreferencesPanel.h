#pragma once

#include <QString>

#include <functional>

// The open panel in which the user picks the preferences file of Ferrywing 3.
class Ferrywing3PreferencesPanel
{
public:
    // Opens in folder and returns; chosen gets the file once the user chose one, and is not called on cancel.
    static void choose(const QString &folder, const std::function<void(const QString &path)> &chosen);
};
