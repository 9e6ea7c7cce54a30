#pragma once

#include <QString>

// Zip archives of folders for upload. The archive holds one top-level entry named after the folder; symbolic
// links are stored as links, never followed, so nothing outside the folder gets in.
class FolderArchive
{
public:
    static bool zipTo(const QString &folder, const QString &destination);
};
