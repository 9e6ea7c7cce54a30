#pragma once

#include <QStringList>

#include <functional>
#include <string_view>

// The folders directly inside a folder, told apart by the listing alone: a folder of many thousand files is read in
// a few milliseconds, where a look at each entry would take a large part of a second.
class FolderListing
{
public:
    // The names of the subfolders whose name passes the test, in the listing's order; links are not followed and
    // not listed. Empty when the folder cannot be read.
    static QStringList subfolders(const QString &folder, const std::function<bool(std::string_view name)> &test);
};
