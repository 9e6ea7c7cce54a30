#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <functional>

// The entries of an archive of files and folders, in the order they are stored: the root folder when one is given,
// then each item under its own name (below the root), a folder followed by everything below it. Links inside a folder
// are entries of their own and never followed, so nothing outside gets in; an item the caller named is taken even
// when it is reached through a link.
class ArchiveItems
{
public:
    // Takes one entry: its name in the archive, its local path (empty for the root) and its status; returns why it
    // could not be added, or the empty text.
    using Add = std::function<QString(const QString &name, const QByteArray &path, const struct stat &status)>;

    // The first reason an entry could not be had or added; empty once all were added.
    static QString walk(const QStringList &items, const QString &root, const Add &add);
};
