#pragma once

#include <QString>
#include <QStringList>

// Zip archives of files and folders (libzip). Each item is stored under its own name, below the folder root when
// one is given. Links inside a folder are stored as links and never followed, so nothing outside gets in; an item
// the user named is taken even when it is reached through a link.
class ZipArchive
{
public:
    // Empty on success, else the reason. Two items with the same name fail.
    static QString zip(const QStringList &items, const QString &root, const QString &destination);
};
