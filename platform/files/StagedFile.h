#pragma once

#include <QString>

// A file placed in a folder of ours under another name, without copying its bytes where that can be helped: a hard
// link on the same file system, else a clone (reflink) where the file system shares extents, else a copy made in the
// kernel. The copy is never synced: it lives as long as one upload, and the original stays where it was.
class StagedFile
{
public:
    // Empty on success, else the reason. The destination must not exist; it keeps the file's mode.
    static QString place(const QString &file, const QString &destination);
};
