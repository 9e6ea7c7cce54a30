/*
 * Finds and creates per-application folders under the XDG data, config and state locations. Each
 * is returned with a trailing slash, or empty after logging the reason it failed. A private
 * temporary folder is made once per process. The application name comes from the Qt application
 * object, or else from the running executable's file name.
 */
#include "platform/FileLocations.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>

namespace {

// Creates the folder with its parents; empty on success, else the reason.
QString createFolder(const QString &path)
{
    std::error_code error;
    // Converts through the local file-name encoding, so non-ASCII paths reach the file system
    // intact. The error_code overload reports failures instead of throwing.
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    // Success needs both no error and a directory at the path. Otherwise the reason is the error's
    // message, or "Not a directory".
    if (!error && QFileInfo(path).isDir())
        return {};
    const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("Not a directory");
    return QStringLiteral("%1: %2").arg(path, reason);
}

// base/<application name>[/subfolder]/, created; empty after logging failureMessage with the reason.
QString applicationFolder(const QString &base, const QString &subfolder, const char *failureMessage)
{
    // This reason is kept when base is empty, that is, when no location was found.
    QString reason = QStringLiteral("No path found for directory in domain.");
    if (!base.isEmpty()) {
        // For example, base /home/u/.local/state, name app and subfolder logs give
        // /home/u/.local/state/app/logs, which is returned as /home/u/.local/state/app/logs/.
        QString path = base + QLatin1Char('/') + FileLocations::applicationName();
        if (!subfolder.isEmpty())
            path += QLatin1Char('/') + subfolder;
        reason = createFolder(path);
        if (reason.isEmpty())
            return QDir::cleanPath(path) + QLatin1Char('/');
    }
    FW_LOG_INFO(QString::fromUtf8(failureMessage).arg(reason));
    return {};
}

QString stateHome()
{
    // Relative values are invalid and ignored, as the XDG base directory rules say.
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

}

QString FileLocations::applicationSupportDirectory()
{
    return applicationFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), {},
                             "Unable to find or create application support directory:\n%1");
}

QString FileLocations::logDirectory()
{
    return applicationFolder(stateHome(), QStringLiteral("logs"), "Unable to find or create log directory:\n%1");
}

QString FileLocations::configDirectory()
{
    return applicationFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), {},
                             "Unable to find or create configuration directory:\n%1");
}

QString FileLocations::temporaryDirectory()
{
    // mkdtemp makes it 0700; it lives, and is removed, with the process.
    static const QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + applicationName() +
                                      QStringLiteral("-XXXXXX"));
    // The static is built on the first call only, so a failure repeats on every later call without
    // a new attempt.
    if (!folder.isValid()) {
        FW_LOG_ERROR(QStringLiteral("Unable to create the temporary directory: %1").arg(folder.errorString()));
        return {};
    }
    return QDir::cleanPath(folder.path()) + QLatin1Char('/');
}

QString FileLocations::applicationName()
{
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
        return name;
    // Takes the last component of the resolved executable link, e.g. /usr/bin/app gives app. The
    // result is empty if the link cannot be resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
}
