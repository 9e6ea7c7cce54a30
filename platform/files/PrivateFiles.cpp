#include "platform/files/PrivateFiles.h"

#include "platform/base/Log.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <regex>

namespace {

// "." + the file's name + ".ferrywing-" + the six letters and digits mkostemp puts in place of "XXXXXX". The marker
// keeps the sweep below off files of the same shape that others keep in the folder (".history.sqlite.backup").
const QByteArray temporarySuffix = ".ferrywing-XXXXXX";
const std::regex temporaryPattern(R"(\..+\.ferrywing-[A-Za-z0-9]{6})");
// Far longer than a write takes from making its file to the rename, a sync of a slow disk included.
constexpr std::chrono::minutes leftoverAge{1};

// The temporary file's name template beside the file, within the longest name the folder takes: a name of nearly
// that length is cut short, since the temporary file's name is only ever seen by write().
QByteArray temporaryTemplate(const QByteArray &folder, const QByteArray &name)
{
    long longest = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    const qsizetype room = qsizetype(longest) - 1 - temporarySuffix.size();
    return folder + "/." + name.left(std::max<qsizetype>(room, 1)) + temporarySuffix;
}

QString systemError(const char *step, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        offset += written;
    }
    return true;
}

// The folder's entry for the new name reaches the disk too, or a power cut could bring the old file back.
bool syncFolder(const QByteArray &folder)
{
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    const int reason = errno;
    ::close(descriptor);
    errno = reason;
    return synced;
}

}

void PrivateFiles::restrictNewFiles()
{
    umask(S_IRWXG | S_IRWXO);
}

void PrivateFiles::restrict(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (lstat(name.constData(), &status) != 0 || S_ISLNK(status.st_mode) || (status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    if (chmod(name.constData(), status.st_mode & ~(S_IRWXG | S_IRWXO) & 07777) != 0)
        FW_LOG_ERROR(
            QStringLiteral("Unable to make %1 private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

// The folder is looked at through a descriptor opened without following a link, so that what is checked is what is
// made private.
bool PrivateFiles::makeFolder(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        *error = systemError("Cannot create", path);
        return false;
    }
    const int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        *error = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("%1 is a link or a file, not a folder").arg(path)
                                                    : systemError("Cannot open", path);
        return false;
    }
    struct stat status = {};
    QString reason;
    if (::fstat(descriptor, &status) != 0)
        reason = systemError("Cannot look at", path);
    else if (status.st_uid != ::geteuid())
        reason = QStringLiteral("%1 belongs to another account").arg(path);
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(descriptor, S_IRWXU) != 0)
        reason = systemError("Cannot make private", path);
    ::close(descriptor);
    if (reason.isEmpty())
        return true;
    *error = reason;
    return false;
}

// Every step is checked up to the rename: a full disk fails a write, its flush or its sync, and a buffered writer
// that lost such a failure would replace the file with an empty one. The rename replaces whatever entry holds the
// name, a link included, and never writes through it.
bool PrivateFiles::write(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temporary = temporaryTemplate(folder, QFile::encodeName(info.fileName()));
    QString reason;
    // mkostemp makes the file 0600 under a name nobody held.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        reason = systemError("Cannot create a file in", info.absolutePath());
    } else {
        if (!writeAll(descriptor, bytes))
            reason = systemError("Cannot write", path);
        else if (::fsync(descriptor) != 0)
            reason = systemError("Cannot flush", path);
        if (::close(descriptor) != 0 && reason.isEmpty())
            reason = systemError("Cannot close", path);
        if (reason.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
            reason = systemError("Cannot replace", path);
        if (!reason.isEmpty())
            ::unlink(temporary.constData());
        else if (!syncFolder(folder))
            // The new file is in place already: only a power cut now could bring the old one back.
            FW_LOG_WARNING(systemError("Cannot flush the folder of", path));
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}

void PrivateFiles::removeLeftovers(const QString &folder)
{
    namespace fs = std::filesystem;
    std::error_code listingError;
    // The listing alone tells the names apart: the folder may hold many thousand other files.
    for (fs::directory_iterator it(QFile::encodeName(folder).toStdString(), listingError), end;
         !listingError && it != end; it.increment(listingError)) {
        const fs::path &path = it->path();
        std::error_code error;
        if (!std::regex_match(path.filename().native(), temporaryPattern)
            || it->symlink_status(error).type() != fs::file_type::regular)
            continue;
        const fs::file_time_type modified = fs::last_write_time(path, error);
        if (error || fs::file_time_type::clock::now() - modified < leftoverAge)
            continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(path.native()));
        if (fs::remove(path, error))
            FW_LOG_INFO(QStringLiteral("Removed the temporary file of an interrupted write: %1").arg(name));
        else
            FW_LOG_WARNING(
                QStringLiteral("Unable to remove %1: %2").arg(name, QString::fromStdString(error.message())));
    }
}
