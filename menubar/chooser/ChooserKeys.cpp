/*
 * Turns a key typed in the connection chooser into an action. Escape cancels, and l or s in either
 * case toggles a switch. A leading number picks a tile or is out of range; "0" or no digits is
 * invalid input.
 */
#include "menubar/chooser/ChooserKeys.h"

namespace {

// The number the text starts with, 0 when it starts with anything else.
int leadingNumber(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return text.left(digits).toInt();
}

}

ChooserKeys ChooserKeys::interpret(int key, const QString &text, int tileCount)
{
    if (key == Qt::Key_Escape)
        return {Action::Cancel};
    const QString lower = text.toLower();
    if (lower == QLatin1String("l"))
        return {Action::ToggleLandingPage};
    if (lower == QLatin1String("s"))
        return {Action::ToggleShortener};
    const int number = leadingNumber(text);
    if (number == 0)
        return {Action::InvalidInput};
    // E.g. text "7" with 5 tiles gives InvalidIndex carrying 7.
    return {number > tileCount ? Action::InvalidIndex : Action::Choose, number};
}
