/*
 * googletest prints a value in a failure message through a matching PrintTo overload. These
 * overloads print Qt strings in quotes, a variant as its type name and text, and a map as {key:
 * value, ...} in key order.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <ostream>

// Readable failure messages for Qt text types and property values.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << value.typeName() << ' ' << value.toString().toStdString();
}

inline void PrintTo(const QVariantMap &map, std::ostream *out)
{
    *out << '{';
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        *out << (entry == map.cbegin() ? "" : ", ") << entry.key().toStdString() << ": ";
        PrintTo(entry.value(), out);
    }
    *out << '}';
}
