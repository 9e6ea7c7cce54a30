#pragma once

#include <QString>
#include <QStringList>

// Zip archives of files and folders (libzip, deflate level 6). Each item is stored under its own name, below the
// folder root when one is given. Links inside a folder are stored as links and never followed, so nothing outside
// gets in; an item the caller named is taken even when it is reached through a link.
class ZipWriter
{
public:
    // Empty on success, else the reason; a failed archive is never left behind. Two items with the same name fail,
    // and so does a destination that exists already.
    static QString write(const QStringList &items, const QString &root, const QString &destination);
};
