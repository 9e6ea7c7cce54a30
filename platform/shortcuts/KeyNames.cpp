/*
 * Converts a Qt key combination into an X key symbol and into two text forms. keySymbol maps the
 * key by ranges first and then by a small table. joined builds either text from one modifier
 * table, picking its column by member pointer, and gives nothing when the key has no symbol name.
 * Modifiers appear in the table's order whatever order they were given in, and modifiers outside
 * the table are left out.
 */
#include "platform/shortcuts/KeyNames.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <map>

namespace {

// The modifiers in the order both forms list them, with their names in each.
struct ModifierName {
    Qt::KeyboardModifier modifier;
    const char *trigger;
    const char *accelerator;
};
// Ctrl+Shift+U yields "CTRL+SHIFT+u" and "<Control><Shift>u".
constexpr std::array<ModifierName, 4> modifierNames{{
    {Qt::ControlModifier, "CTRL", "<Control>"},
    {Qt::AltModifier, "ALT", "<Alt>"},
    {Qt::ShiftModifier, "SHIFT", "<Shift>"},
    {Qt::MetaModifier, "LOGO", "<Super>"},
}};

QString symbolName(int qtKey)
{
    const std::uint32_t symbol = KeyNames::keySymbol(qtKey);
    std::array<char, 64> name{};
    // xkb_keysym_get_name returns -1 for a symbol it cannot name. Its names are ASCII, so decoding
    // them as Latin-1 is exact.
    if (symbol == 0 || xkb_keysym_get_name(symbol, name.data(), name.size()) <= 0)
        return {};
    return QString::fromLatin1(name.data());
}

QString joined(QKeyCombination combination, const char *ModifierName::*form, const char *separator)
{
    const QString key = symbolName(combination.key());
    if (key.isEmpty())
        return {};
    QString text;
    for (const ModifierName &name : modifierNames) {
        if (combination.keyboardModifiers() & name.modifier)
            text += QLatin1String(name.*form) + QLatin1String(separator);
    }
    return text + key;
}

}

std::uint32_t KeyNames::keySymbol(int qtKey)
{
    // Qt's letter keys are the upper-case codes, while the X symbols for letters are lower case:
    // Qt::Key_U (0x55) becomes 0x75, the symbol of 'u'.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return std::uint32_t(qtKey - Qt::Key_A + 'a');
    // Below this, Qt's keys are the Latin-1 characters, as are the X key symbols.
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_ydiaeresis)
        return std::uint32_t(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return std::uint32_t(XKB_KEY_F1 + qtKey - Qt::Key_F1);
    // Qt::Key_Enter is the keypad's Enter, hence KP_Enter. Any key not listed here gives 0.
    static const std::map<int, std::uint32_t> special{
        {Qt::Key_Escape, XKB_KEY_Escape}, {Qt::Key_Tab, XKB_KEY_Tab},       {Qt::Key_Backspace, XKB_KEY_BackSpace},
        {Qt::Key_Return, XKB_KEY_Return}, {Qt::Key_Enter, XKB_KEY_KP_Enter}, {Qt::Key_Insert, XKB_KEY_Insert},
        {Qt::Key_Delete, XKB_KEY_Delete}, {Qt::Key_Pause, XKB_KEY_Pause},   {Qt::Key_Print, XKB_KEY_Print},
        {Qt::Key_Home, XKB_KEY_Home},     {Qt::Key_End, XKB_KEY_End},       {Qt::Key_Left, XKB_KEY_Left},
        {Qt::Key_Up, XKB_KEY_Up},         {Qt::Key_Right, XKB_KEY_Right},   {Qt::Key_Down, XKB_KEY_Down},
        {Qt::Key_PageUp, XKB_KEY_Page_Up}, {Qt::Key_PageDown, XKB_KEY_Page_Down},
    };
    const auto found = special.find(qtKey);
    return found == special.end() ? 0 : found->second;
}

QString KeyNames::portalTrigger(QKeyCombination combination)
{
    return joined(combination, &ModifierName::trigger, "+");
}

QString KeyNames::gnomeAccelerator(QKeyCombination combination)
{
    return joined(combination, &ModifierName::accelerator, "");
}
