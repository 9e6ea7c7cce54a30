/*
 * Packs a folder into a zip file with libzip, under a top-level entry named after the folder's
 * last path component. The walk adds every entry below that folder and keeps each entry's Unix
 * mode in the external attributes. Regular files are deflated, links are stored as their own text,
 * and other kinds are skipped. Any failure discards the archive and logs the reason; the
 * destination is written only by a successful zip_close.
 */
#include "upload/FolderArchive.h"

#include "platform/Log.h"
#include "upload/RemoteNaming.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Deflate level on zlib's 0 to 9 scale; 6 is zlib's default.
constexpr int compressionLevel = 6;

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// Unix zip tools read the mode from the upper 16 bits of the external attributes. For example, a
// regular rw-r--r-- file with mode 0100644 (0x81A4) is stored as 0x81A40000.
bool setMode(zip_t *archive, zip_int64_t index, mode_t mode)
{
    return zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(mode) << 16)
        == 0;
}

// Takes ownership of source: a null source gives -1, and a failed add frees it, because
// zip_file_add leaves it with the caller then. Callers therefore never free a source themselves.
zip_int64_t addSource(zip_t *archive, const QString &name, zip_source_t *source)
{
    if (!source)
        return -1;
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
        zip_source_free(source);
    return index;
}

bool addFile(zip_t *archive, const QString &name, const QByteArray &path, mode_t mode)
{
    // Offset 0 and length -1 take the whole file, whose bytes libzip reads when the archive is
    // closed.
    const zip_int64_t index = addSource(archive, name, zip_source_file(archive, path.constData(), 0, -1));
    return index >= 0
        && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, compressionLevel) == 0
        && setMode(archive, index, mode);
}

// The link's own text is stored, as `zip -y` does: its target is never read.
bool addSymbolicLink(zip_t *archive, const QString &name, const QByteArray &path, const struct stat &status)
{
    // A link's st_size is the length of its text, with no terminating NUL. When st_size is zero,
    // PATH_MAX bytes are tried instead, and readlink writes no terminator either.
    const size_t capacity = static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX);
    char *target = static_cast<char *>(std::malloc(capacity));
    const ssize_t length = target ? ::readlink(path.constData(), target, capacity) : -1;
    if (length <= 0) {
        std::free(target);
        return false;
    }
    // The flag 1 hands target to libzip to free. If adding fails, addSource frees the source and
    // the buffer with it.
    const zip_int64_t index =
        addSource(archive, name, zip_source_buffer(archive, target, static_cast<zip_uint64_t>(length), 1));
    if (index < 0)
        return false;
    // Link text is stored without compression.
    return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0
        && setMode(archive, index, status.st_mode);
}

bool addDirectory(zip_t *archive, const QString &name, mode_t mode)
{
    const zip_int64_t index = zip_dir_add(archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    return index >= 0 && setMode(archive, index, mode);
}

// Regular files, folders and links; sockets, pipes and devices are left out (reading a pipe would block).
bool addEntry(zip_t *archive, const QString &name, const QString &path)
{
    const QByteArray localPath = QFile::encodeName(path);
    struct stat status
    {
    };
    // lstat rather than stat, so a link is seen as itself and not as its target.
    if (::lstat(localPath.constData(), &status) != 0)
        return false;
    if (S_ISLNK(status.st_mode))
        return addSymbolicLink(archive, name, localPath, status);
    if (S_ISDIR(status.st_mode))
        return addDirectory(archive, name, status.st_mode);
    if (S_ISREG(status.st_mode))
        return addFile(archive, name, localPath, status.st_mode);
    // Skipped kinds return true so the walk goes on.
    return true;
}

bool addFolder(zip_t *archive, const QString &folder)
{
    const QString root = RemoteNaming::lastPathComponent(folder);
    // The folder the user chose is taken even when it is reached through a link.
    struct stat status
    {
    };
    // stat follows a link, so the root entry gets the mode of the folder it reaches. A failure
    // here stops before any entry is added.
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !addDirectory(archive, root, status.st_mode))
        return false;
    // The prefix is cut from each walked path to make it relative. For example, folder /a/b and
    // path /a/b/c/d.txt give the entry b/c/d.txt.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Without FollowSymlinks the walk never enters a linked folder.
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // One entry that cannot be read or added fails the whole archive.
        if (!addEntry(archive, root + QLatin1Char('/') + path.mid(prefix.size()), path))
            return false;
    }
    return true;
}

}

bool FolderArchive::zipTo(const QString &folder, const QString &destination)
{
    if (destination.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("ZIP: No destination given"));
        return false;
    }
    int errorCode = 0;
    // ZIP_TRUNCATE replaces an existing archive at the destination instead of adding to it. The
    // unique_ptr discards the archive on every early return.
    Archive archive(zip_open(QFile::encodeName(destination).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode),
                    zip_discard);
    if (!archive) {
        // zip_open gives only an error code, which is turned into text through a temporary
        // zip_error_t.
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        FW_LOG_ERROR(QStringLiteral("[ZIP]: Error %1").arg(QString::fromUtf8(zip_error_strerror(&error))));
        zip_error_fini(&error);
        return false;
    }
    const bool added = addFolder(archive.get(), folder);
    if (!added || zip_close(archive.get()) != 0) {
        // When adding failed, the message names the folder; otherwise it carries libzip's error
        // from zip_close.
        FW_LOG_ERROR(QStringLiteral("[ZIP]: Error %1")
                         .arg(added ? QString::fromUtf8(zip_strerror(archive.get()))
                                    : QStringLiteral("unable to read %1").arg(folder)));
        return false;
    }
    // A successful zip_close has already freed the archive, so the pointer is released to keep
    // zip_discard from running on it.
    archive.release();
    FW_LOG_INFO(QStringLiteral("[ZIP]: Created %1").arg(destination));
    return true;
}
