/*
 * Keeps every control's value in one hash keyed by object name, and each getter converts what is
 * stored when it is read.
 */
#include "upload/contract/ConnectionForm.h"

QString ConnectionForm::text(const QString &name) const
{
    return m_values.value(name).toString();
}

bool ConnectionForm::flag(const QString &name) const
{
    return m_values.value(name).toBool();
}

int ConnectionForm::choice(const QString &name) const
{
    // -1 is returned only for a name never set; a stored value goes through toInt.
    return m_values.value(name, -1).toInt();
}

void ConnectionForm::setText(const QString &name, const QString &text)
{
    m_values.insert(name, text);
}

void ConnectionForm::setFlag(const QString &name, bool on)
{
    m_values.insert(name, on);
}

void ConnectionForm::setChoice(const QString &name, int row)
{
    m_values.insert(name, row);
}
