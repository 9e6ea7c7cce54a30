/*
 * Lists a folder with opendir and readdir, and keeps the names that pass the caller's test and are
 * folders. The unique_ptr closes the listing on every return.
 */
#include "platform/files/FolderListing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

struct CloseFolder
{
    void operator()(DIR *folder) const { closedir(folder); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

// Only where the file system's listing does not say (DT_UNKNOWN) is the entry itself looked up.
bool isFolder(DIR *folder, const dirent &entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat status = {};
    // With AT_SYMLINK_NOFOLLOW a link to a folder counts as a link, so it is not listed.
    return fstatat(dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

}

QStringList FolderListing::subfolders(const QString &folder, const std::function<bool(std::string_view name)> &test)
{
    QStringList names;
    const Folder listing(opendir(QFile::encodeName(folder).constData()));
    if (!listing)
        return names;
    while (const dirent *entry = readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        // The test runs before isFolder, so a rejected name never costs a lookup.
        if (name != "." && name != ".." && test(name) && isFolder(listing.get(), *entry))
            names.append(QFile::decodeName(entry->d_name));
    }
    return names;
}
