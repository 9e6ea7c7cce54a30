#pragma once

#include <QString>
#include <QStringList>

// Python's plistlib as the independent reference for property lists and keyed archives
// (tests/support/plist_reference.py).
class PlistReference
{
public:
    // Empty when the reference agrees; otherwise what it reported.
    static QString run(const QStringList &arguments);
};
