#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// What the connection editor's forms show, by the object name of each control. Texts are taken as typed, never
// trimmed; a checkbox is true only when fully on (a mixed state is off); a choice is the row index, -1 when no row
// is chosen. A control never set reads as empty, off or -1.
class ConnectionForm
{
public:
    QString text(const QString &name) const;
    bool flag(const QString &name) const;
    int choice(const QString &name) const;

    void setText(const QString &name, const QString &text);
    void setFlag(const QString &name, bool on);
    void setChoice(const QString &name, int row);

private:
    QHash<QString, QVariant> m_values;
};
