/*
 * Writes a zip archive. write opens the destination exclusively, and ArchiveItems::walk hands over
 * each item's name, path and status. addEntry then adds the item by its kind, regular files
 * through one shared ZipDeflater. After any failure the Archive pointer drops the archive with
 * zip_discard, which writes nothing; only a successful zip_close produces the file.
 */
#include "platform/files/ZipWriter.h"

#include "platform/files/ArchiveItems.h"
#include "platform/files/ZipDeflater.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

QString archiveError(const QByteArray &path, zip_t *archive)
{
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path), QString::fromUtf8(zip_strerror(archive)));
}

// The Unix mode, type bits included, goes in the upper 16 bits of the external attributes: 0100644
// for a regular file becomes 0x81A40000.
bool setMode(zip_t *archive, zip_int64_t index, mode_t mode)
{
    return zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                            static_cast<zip_uint32_t>(mode) << 16)
        == 0;
}

zip_int64_t addSource(zip_t *archive, const QString &name, zip_source_t *source)
{
    // A null source means it could not be made; a source that zip_file_add refused is freed here,
    // since the archive did not take it.
    if (!source)
        return -1;
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
        zip_source_free(source);
    return index;
}

bool addFile(zip_t *archive, ZipDeflater &deflater, const QString &name, const QByteArray &path,
             const struct stat &status)
{
    const zip_int64_t index = addSource(archive, name, deflater.source(archive, path, status));
    return index >= 0 && setMode(archive, index, status.st_mode);
}

// The link's own text is stored, as `zip --symlinks` does; its target is never read.
bool addLink(zip_t *archive, const QString &name, const QByteArray &path, const struct stat &status)
{
    // For a link, lstat's st_size is the length of its text, and PATH_MAX bytes are allowed when
    // that is 0. readlink writes no terminating NUL, and the length it returns is what gets
    // stored.
    const size_t capacity = static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX);
    // libzip frees the text once the archive is written.
    char *target = static_cast<char *>(std::malloc(capacity));
    const ssize_t length = target ? ::readlink(path.constData(), target, capacity) : -1;
    if (length <= 0) {
        std::free(target);
        return false;
    }
    const zip_int64_t index =
        addSource(archive, name, zip_source_buffer(archive, target, static_cast<zip_uint64_t>(length), 1));
    // Stored without compression, so the entry holds the link text exactly.
    return index >= 0 && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0
        && setMode(archive, index, status.st_mode);
}

bool addDirectory(zip_t *archive, const QString &name, mode_t mode)
{
    const zip_int64_t index = zip_dir_add(archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    return index >= 0 && setMode(archive, index, mode);
}

// Sockets, pipes and devices are left out: reading a pipe could block for ever.
bool addEntry(zip_t *archive, ZipDeflater &deflater, const QString &name, const QByteArray &path,
              const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return addLink(archive, name, path, status);
    if (S_ISDIR(status.st_mode))
        return addDirectory(archive, name, status.st_mode);
    if (S_ISREG(status.st_mode))
        return addFile(archive, deflater, name, path, status);
    // Any other kind is skipped without failing the archive.
    return true;
}

QString openError(const QString &destination, int errorCode)
{
    zip_error_t error;
    zip_error_init_with_code(&error, errorCode);
    const QString reason = QStringLiteral("%1: %2").arg(destination, QString::fromUtf8(zip_error_strerror(&error)));
    zip_error_fini(&error);
    return reason;
}

}

QString ZipWriter::write(const QStringList &items, const QString &root, const QString &destination)
{
    // Declared first: the archive's sources use it until the archive is closed or discarded.
    ZipDeflater deflater;
    int errorCode = 0;
    Archive archive(zip_open(QFile::encodeName(destination).constData(), ZIP_CREATE | ZIP_EXCL, &errorCode),
                    zip_discard);
    if (!archive)
        return openError(destination, errorCode);
    const QString reason =
        ArchiveItems::walk(items, root, [&](const QString &name, const QByteArray &path, const struct stat &status) {
            return addEntry(archive.get(), deflater, name, path, status) ? QString()
                                                                         : archiveError(path, archive.get());
        });
    if (!reason.isEmpty())
        return reason;
    // zip_close writes every entry, so each file is read and deflated only now. On failure the
    // partial file is removed, and the Archive pointer still discards the handle.
    if (zip_close(archive.get()) != 0) {
        const QString closeError = QString::fromUtf8(zip_strerror(archive.get()));
        QFile::remove(destination);
        return closeError;
    }
    // A successful zip_close has freed the archive, so the pointer must not call zip_discard on
    // it.
    archive.release();
    return {};
}
