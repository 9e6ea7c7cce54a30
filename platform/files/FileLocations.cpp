#include "platform/files/FileLocations.h"

#include "platform/base/Log.h"
#include "platform/files/PrivateFiles.h"
#include "platform/files/ProcessTemporaryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>

namespace {

// Creates the folder with its parents; empty on success, else the reason.
QString createFolder(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (!error && QFileInfo(path).isDir())
        return {};
    const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("Not a directory");
    return QStringLiteral("%1: %2").arg(path, reason);
}

// base/<application name>[/subfolder]/, created; empty after logging failureMessage with the reason. Folders of
// the application made by earlier versions for everyone to read become private.
QString applicationFolder(const QString &base, const QString &subfolder, const char *failureMessage)
{
    QString reason = QStringLiteral("No path found for directory in domain.");
    if (!base.isEmpty()) {
        const QString application = base + QLatin1Char('/') + FileLocations::applicationName();
        const QString path = subfolder.isEmpty() ? application : application + QLatin1Char('/') + subfolder;
        reason = createFolder(path);
        if (reason.isEmpty()) {
            PrivateFiles::restrict(application);
            PrivateFiles::restrict(path);
            return QDir::cleanPath(path) + QLatin1Char('/');
        }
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
    // It lives, and is removed, with the process; making it removes what ended runs left behind.
    static const ProcessTemporaryFolder folder(applicationName());
    if (folder.path().isEmpty())
        FW_LOG_ERROR(QStringLiteral("Unable to create the temporary directory: %1").arg(folder.errorString()));
    return folder.path();
}

QString FileLocations::withHome(const QString &typed)
{
    if (typed != QLatin1String("~") && !typed.startsWith(QLatin1String("~/")))
        return typed;
    return QDir::homePath() + typed.mid(1);
}

QString FileLocations::applicationName()
{
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
        return name;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
}
