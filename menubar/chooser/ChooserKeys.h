#pragma once

#include <QString>
#include <Qt>

// What a key typed while the connection chooser is open asks for.
struct ChooserKeys
{
    enum class Action { Cancel, ToggleLandingPage, ToggleShortener, Choose, InvalidIndex, InvalidInput };

    Action action = Action::InvalidInput;
    int number = 0;  // the tile number for Choose and InvalidIndex

    // key is the Qt key, text what it types; tileCount the number of tiles shown.
    static ChooserKeys interpret(int key, const QString &text, int tileCount);
};
