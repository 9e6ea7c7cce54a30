/*
 * Manages the per-upload staging folders inside the application-support folder. makeFolder creates
 * one under a random 32-character name with owner-only access. existingFolders finds folders by
 * that exact name shape, and removeLeftovers deletes every one it finds.
 */
#include "upload/engine/UploadStaging.h"

#include "platform/security/Crypto.h"
#include "platform/files/FileLocations.h"
#include "platform/files/FolderListing.h"
#include "platform/base/Log.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {

constexpr int folderNameLength = 32;

// A subfolder counts as staging only with exactly 32 ASCII letters or digits. A 31-character name,
// or one containing '-', is left alone.
bool isStagingName(std::string_view name)
{
    const auto letterOrDigit = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    return name.size() == folderNameLength && std::all_of(name.begin(), name.end(), letterOrDigit);
}

}

UploadStaging::Folder UploadStaging::makeFolder()
{
    const QString applicationSupport = FileLocations::applicationSupportDirectory();
    if (applicationSupport.isEmpty())
        return {{}, QStringLiteral("The application-support folder could not be created.")};
    // The directory is joined without a separator, as in existingFolders, so it is expected to end
    // with one.
    const QString path = applicationSupport + Crypto::randomString(folderNameLength);
    namespace fs = std::filesystem;
    const fs::path folder(QFile::encodeName(path).toStdString());
    std::error_code error;
    // Closed to others while still empty.
    const bool made = fs::create_directory(folder, error);
    if (made)
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!made || error) {
        // Without an error code the only failure is an existing folder, hence "File exists".
        const QString reason = QStringLiteral("%1: %2").arg(
            path, error ? QString::fromStdString(error.message()) : QStringLiteral("File exists"));
        FW_LOG_ERROR(QStringLiteral("Unable to create the staging folder %1").arg(reason));
        return {{}, reason};
    }
    return {path, {}};
}

QStringList UploadStaging::existingFolders()
{
    const QString applicationSupport = FileLocations::applicationSupportDirectory();
    if (applicationSupport.isEmpty())
        return {};
    // The folder also holds a thumbnail of every upload: only the listing is read. Links are left alone: what they
    // point to is not ours.
    QStringList folders = FolderListing::subfolders(applicationSupport, isStagingName);
    // Listed names are bare, so the directory is put in front to give full paths.
    for (QString &name : folders)
        name.prepend(applicationSupport);
    return folders;
}

void UploadStaging::removeLeftovers()
{
    for (const QString &path : existingFolders()) {
        FW_LOG_INFO(QStringLiteral("Removing the staging folder of an interrupted upload: %1").arg(path));
        // A partial removal is only logged; the next start tries again.
        if (!QDir(path).removeRecursively())
            FW_LOG_WARNING(QStringLiteral("Unable to remove all of %1").arg(path));
    }
}
