/*
 * Keeps header fields in one list that is searched in order and case-insensitively, so set, value
 * and contains act on the first field of a name while remove drops all of them.
 */
#include "platform/network/HttpHeaders.h"

void HttpHeaders::set(const QString &name, const QString &value)
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        m_fields.append({name, value});
    else
        m_fields[index].second = value;
}

void HttpHeaders::append(const QString &name, const QString &value)
{
    m_fields.append({name, value});
}

void HttpHeaders::remove(const QString &name)
{
    // Unlike set, which changes only the first field of a name, this drops every field of that
    // name, including repeats added by append.
    m_fields.removeIf([&](const Field &field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool HttpHeaders::contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

QString HttpHeaders::value(const QString &name) const
{
    const qsizetype index = indexOf(name);
    return index < 0 ? QString() : m_fields[index].second;
}

const QList<HttpHeaders::Field> &HttpHeaders::fields() const
{
    return m_fields;
}

bool HttpHeaders::isEmpty() const
{
    return m_fields.isEmpty();
}

qsizetype HttpHeaders::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
