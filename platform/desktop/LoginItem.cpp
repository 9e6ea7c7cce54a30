/*
 * Manages a per-user autostart desktop entry, named after the item, in the autostart folder.
 * isEnabled reads the entry without following links and counts it on only when Exec matches the
 * quoted program and no desktop flag switches it off. setEnabled either writes a fresh entry
 * through an atomic save or unlinks it, and leaves a message in m_error on failure.
 */
#include "platform/desktop/LoginItem.h"

#include "platform/desktop/DesktopEntryExec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const group = "Desktop Entry";

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFile newKeyFile()
{
    return KeyFile(g_key_file_new(), &g_key_file_free);
}

QString stringValue(GKeyFile *file, const char *key)
{
    // A missing group or key yields null, which reads as an empty string.
    std::unique_ptr<gchar, decltype(&g_free)> value(g_key_file_get_string(file, group, key, nullptr), &g_free);
    return value ? QString::fromUtf8(value.get()) : QString();
}

// A desktop that honours it has switched the entry off, though the file is still there.
bool switchedOff(GKeyFile *file)
{
    return stringValue(file, "Hidden") == QLatin1String("true")
        || stringValue(file, "X-GNOME-Autostart-enabled") == QLatin1String("false");
}

// The regular file at path, read without following a link; empty when there is none.
QByteArray readRegularFile(const QString &path)
{
    // O_NOFOLLOW makes open fail on a symbolic link, so a link in the autostart folder reads as no
    // entry. O_CLOEXEC keeps the descriptor out of programs started later.
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    struct stat status = {};
    QFile file;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(descriptor);
        return {};
    }
    return file.readAll();
}

}

LoginItem::LoginItem(const QString &name, const QString &program, const Description &description)
    : m_name(name), m_program(program), m_description(description)
{
}

QString LoginItem::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + m_name + QStringLiteral(".desktop");
}

bool LoginItem::isEnabled() const
{
    const QByteArray data = readRegularFile(entryPath());
    const KeyFile file = newKeyFile();
    // An empty file and data that does not parse both count as disabled.
    if (data.isEmpty() || !g_key_file_load_from_data(file.get(), data.constData(), data.size(), G_KEY_FILE_NONE,
                                                     nullptr))
        return false;
    // Because the comparison is with the quoted form, an entry written for another program path,
    // or an unquoted one written by hand, reads as disabled.
    return stringValue(file.get(), "Exec") == DesktopEntryExec::quoted(m_program) && !switchedOff(file.get());
}

bool LoginItem::setEnabled(bool enabled)
{
    // Cleared first, so any message describes only the latest call.
    m_error.clear();
    return enabled ? writeEntry() : removeEntry();
}

bool LoginItem::writeEntry()
{
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        m_error = QStringLiteral("Unable to create the folder %1").arg(QFileInfo(path).path());
        return false;
    }
    // The replacement below would take the link's place anyway; removing it first keeps the save from writing
    // through it to wherever it points.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        m_error = QStringLiteral("Unable to remove the link %1").arg(path);
        return false;
    }
    const KeyFile file = newKeyFile();
    const auto set = [&file](const char *key, const QString &value) {
        // Empty values are skipped, so an item without a comment or icon leaves those keys out.
        if (!value.isEmpty())
            g_key_file_set_string(file.get(), group, key, value.toUtf8().constData());
    };
    set("Type", QStringLiteral("Application"));
    set("Name", m_description.title.isEmpty() ? QFileInfo(m_program).fileName() : m_description.title);
    set("Comment", m_description.comment);
    set("Icon", m_description.icon);
    set("TryExec", m_program);
    set("Exec", DesktopEntryExec::quoted(m_program));
    set("X-GNOME-Autostart-enabled", QStringLiteral("true"));
    gsize length = 0;
    std::unique_ptr<gchar, decltype(&g_free)> data(g_key_file_to_data(file.get(), &length, nullptr), &g_free);

    // QSaveFile writes to a temporary file and renames it over the entry on commit, so a failed
    // write leaves any old entry intact.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly) || entry.write(data.get(), qint64(length)) != qint64(length)
        || !entry.commit()) {
        m_error = QStringLiteral("Unable to write %1: %2").arg(path, entry.errorString());
        return false;
    }
    return true;
}

bool LoginItem::removeEntry()
{
    const QString path = entryPath();
    // Removes a link itself, never what it points to.
    if (unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        m_error = QStringLiteral("Unable to remove %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}
