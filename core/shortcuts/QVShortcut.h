#pragma once

#include <QByteArray>
#include <QKeyCombination>
#include <QKeySequence>

#include <optional>

// A recorded keyboard shortcut as the settings store it: a keyed archive of class "QVShortcut" with "KeyCode" (the
// Qt key, -1 for none) and "ModifierFlags" (the Qt keyboard modifiers; Ctrl stands for Command, Alt for Option).
class QVShortcut
{
public:
    QVShortcut(int keyCode, Qt::KeyboardModifiers modifierFlags);
    // The first combination of a sequence; nullopt for an empty sequence.
    static std::optional<QVShortcut> fromKeySequence(const QKeySequence &sequence);
    // nullopt when the data is no archive of a shortcut.
    static std::optional<QVShortcut> unarchive(const QByteArray &data);

    QByteArray archive() const;
    int keyCode() const { return m_keyCode; }
    Qt::KeyboardModifiers modifierFlags() const { return m_modifierFlags; }
    bool hasKey() const { return m_keyCode != -1; }
    // A system-wide shortcut must not take a key away from typing: it needs Ctrl, Alt or Super, or a function key.
    bool isAllowed() const;
    QKeyCombination combination() const;
    QKeySequence keySequence() const;

    bool operator==(const QVShortcut &other) const = default;

private:
    int m_keyCode;
    Qt::KeyboardModifiers m_modifierFlags;
};
