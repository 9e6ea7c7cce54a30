#pragma once

#include <QString>

// The "Open with" entry and the send-to entries of the common file managers (Nautilus, Dolphin, Thunar, Nemo),
// written into the user's data folder on the first run. A file that is already there is never replaced.
class FileManagerEntries
{
public:
    static void installOnce();
    // Writes the entries that are missing, each starting the program at this full path; returns the number written.
    static int install(const QString &program);
};
