#pragma once

#include <QKeyCombination>
#include <QString>

#include <cstdint>

// A key combination in the forms other programs read it: the X key symbol of its key, the trigger text of the
// desktop portal's global shortcuts ("CTRL+ALT+u") and the accelerator text of GNOME's keyboard settings
// ("<Control><Alt>u").
class KeyNames
{
public:
    // 0 when no key symbol stands for the Qt key.
    static std::uint32_t keySymbol(int qtKey);
    // Empty when the key has no symbol.
    static QString portalTrigger(QKeyCombination combination);
    static QString gnomeAccelerator(QKeyCombination combination);
};
