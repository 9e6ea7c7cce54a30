#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Property lists as QVariant values: bool, integers, double, QString, QByteArray (data), QDateTime (date),
// QVariantList or QStringList (array), QVariantMap (dictionary) and PlistUid.
class PropertyList
{
public:
    // A binary property list ("bplist00"); empty, with the reason in *error, when the value has a type
    // that a property list cannot hold.
    static QByteArray toBinary(const QVariant &value, QString *error = nullptr);

    // Reads binary and XML property lists; nullopt, with the reason in *error, when the data is neither.
    static std::optional<QVariant> read(const QByteArray &data, QString *error = nullptr);

    // How many values data of this size may stand for once every shared value is counted where it is used. Each
    // use takes a reference of at least a byte, so only lists that share arrays or dictionaries come near; readers
    // refuse more, since every walk over the values (copying, comparing, writing back) goes through each use.
    static quint64 valueLimit(qsizetype size);
    // How many characters of strings and bytes of data it may stand for, counted at every use: a long string shared
    // by many references is copied at each, so the values alone do not bound the memory reading takes.
    static quint64 contentLimit(qsizetype size);

    // A property-list number: bool, an integer type, double or float.
    static bool isNumber(const QVariant &value);
};
