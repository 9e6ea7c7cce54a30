#pragma once

#include <QString>

// The Exec lines of desktop entries: login items, file-manager actions and application entries start programs by
// them.
class DesktopEntryExec
{
public:
    // A program path as one Exec argument: double-quoted, with the characters the format reserves escaped and a
    // literal % doubled, so no path becomes a field code. Writers of raw key-file text escape its backslashes once
    // more; GLib's key-file writer does that itself.
    static QString quoted(const QString &program);
};
