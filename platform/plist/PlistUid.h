#pragma once

#include <QMetaType>
#include <QtGlobal>

// A property-list UID: the object reference of keyed archives.
struct PlistUid
{
    quint64 value = 0;

    bool operator==(const PlistUid &other) const = default;
};

Q_DECLARE_METATYPE(PlistUid)
