#pragma once

#include <QList>
#include <QString>

#include <utility>

// Header fields in the order they were set; names compare case-insensitively, as HTTP defines them.
class HttpHeaders
{
public:
    using Field = std::pair<QString, QString>;

    // Replaces the value of an existing field of that name in place, else adds the field.
    void set(const QString &name, const QString &value);
    // Adds the field even when one of that name exists (received fields may repeat).
    void append(const QString &name, const QString &value);
    void remove(const QString &name);
    bool contains(const QString &name) const;
    // The first value of that name; a null string when absent.
    QString value(const QString &name) const;
    const QList<Field> &fields() const;
    bool isEmpty() const;

private:
    qsizetype indexOf(const QString &name) const;

    QList<Field> m_fields;
};
