/*
 * Maps each missing part to the text shown for it and applies that text to actions and buttons. An
 * empty text enables the control; any other text disables it and becomes its tooltip.
 */
#include "menubar/NotBuiltYet.h"

#include <QAbstractButton>
#include <QAction>

NotBuiltYet::NotBuiltYet(std::map<Part, QString> missing) : m_missing(std::move(missing))
{
}

NotBuiltYet NotBuiltYet::inThisVersion()
{
    // Returns an empty map, so no part is reported missing.
    return NotBuiltYet();
}

QString NotBuiltYet::whatIsMissing(Part part) const
{
    const auto missing = m_missing.find(part);
    return missing == m_missing.end() ? QString() : missing->second;
}

void NotBuiltYet::applyTo(QAction *action, Part part) const
{
    const QString missing = whatIsMissing(part);
    action->setEnabled(missing.isEmpty());
    action->setToolTip(missing);
}

void NotBuiltYet::applyTo(QAbstractButton *button, Part part, const QString &name) const
{
    const QString missing = whatIsMissing(part);
    button->setEnabled(missing.isEmpty());
    button->setToolTip(missing.isEmpty() ? name : missing);
}
