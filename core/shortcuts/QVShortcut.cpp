/*
 * Converts a shortcut's key code and modifiers to and from the keyed-archive property list that
 * the settings store. unarchive follows the archive's UID references from the top-level root to
 * the object and its class, and accepts only class QVShortcut with numeric KeyCode and
 * ModifierFlags. archive writes the same three-object layout back as a binary property list. The
 * remaining methods turn the stored values into what the hot-key code needs.
 */
#include "core/shortcuts/QVShortcut.h"

#include "platform/plist/PlistUid.h"
#include "platform/plist/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

const QString className = QStringLiteral("QVShortcut");
const QString keyCodeKey = QStringLiteral("KeyCode");
const QString modifierFlagsKey = QStringLiteral("ModifierFlags");

QVariant uid(quint64 index)
{
    return QVariant::fromValue(PlistUid{index});
}

// The object a UID of the archive points at; an invalid value when it points nowhere.
QVariantMap referenced(const QVariantList &objects, const QVariant &reference)
{
    // Anything that is not a UID, including a missing value, gives an empty map, and so does an
    // index past the end; a broken reference then fails the class-name check in unarchive.
    if (reference.typeId() != qMetaTypeId<PlistUid>())
        return {};
    const quint64 index = reference.value<PlistUid>().value;
    return index < quint64(objects.size()) ? objects.at(qsizetype(index)).toMap() : QVariantMap();
}

}

QVShortcut::QVShortcut(int keyCode, Qt::KeyboardModifiers modifierFlags)
    : m_keyCode(keyCode), m_modifierFlags(modifierFlags)
{
}

std::optional<QVShortcut> QVShortcut::fromKeySequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return std::nullopt;
    // Only the first combination counts: a sequence such as Ctrl+K, Ctrl+S is kept as Ctrl+K.
    const QKeyCombination first = sequence[0];
    return QVShortcut(first.key(), first.keyboardModifiers());
}

std::optional<QVShortcut> QVShortcut::unarchive(const QByteArray &data)
{
    const std::optional<QVariant> plist = PropertyList::read(data);
    if (!plist)
        return std::nullopt;
    const QVariantMap archive = plist->toMap();
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    const QVariantMap root = referenced(objects, archive.value(QStringLiteral("$top")).toMap().value("root"));
    const QVariantMap rootClass = referenced(objects, root.value(QStringLiteral("$class")));
    const QVariant keyCode = root.value(keyCodeKey);
    const QVariant modifierFlags = root.value(modifierFlagsKey);
    // The lookups above may have produced empty maps; all conditions are checked together here, so
    // any missing or mistyped part returns nullopt.
    if (archive.value(QStringLiteral("$archiver")).toString() != QStringLiteral("NSKeyedArchiver")
        || rootClass.value(QStringLiteral("$classname")).toString() != className || !PropertyList::isNumber(keyCode)
        || !PropertyList::isNumber(modifierFlags))
        return std::nullopt;
    return QVShortcut(keyCode.toInt(), Qt::KeyboardModifiers(modifierFlags.toInt()));
}

QByteArray QVShortcut::archive() const
{
    // $class points at index 2 (the class description) and $top's root points at index 1 (this
    // object), matching the order of the $objects list below.
    const QVariantMap shortcut{
        {keyCodeKey, qint64(m_keyCode)},
        {modifierFlagsKey, qint64(m_modifierFlags.toInt())},
        {QStringLiteral("$class"), uid(2)},
    };
    const QVariantMap shortcutClass{
        {QStringLiteral("$classname"), className},
        {QStringLiteral("$classes"), QStringList{className, QStringLiteral("NSObject")}},
    };
    const QVariantMap archive{
        {QStringLiteral("$version"), qint64(100000)},
        {QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
        {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), uid(1)}}},
        {QStringLiteral("$objects"), QVariantList{QStringLiteral("$null"), shortcut, shortcutClass}},
    };
    return PropertyList::toBinary(archive);
}

bool QVShortcut::isAllowed() const
{
    // Example: F5 alone is allowed and Ctrl+A is allowed, but Shift+A is not, because Shift is not
    // one of the modifiers required.
    const bool functionKey = m_keyCode >= Qt::Key_F1 && m_keyCode <= Qt::Key_F35;
    return hasKey() && (functionKey || (m_modifierFlags & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)));
}

QKeyCombination QVShortcut::combination() const
{
    return QKeyCombination(m_modifierFlags, Qt::Key(m_keyCode));
}

QKeySequence QVShortcut::keySequence() const
{
    // A stored key code of -1 gives an empty sequence, not a combination with key -1.
    return hasKey() ? QKeySequence(combination()) : QKeySequence();
}
