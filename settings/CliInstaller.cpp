#include "settings/CliInstaller.h"

#include "platform/desktop/Alert.h"
#include "platform/files/ExclusiveFile.h"
#include "platform/base/Log.h"
#include "settings/SettingsStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <mutex>
#include <system_error>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initCliResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(QVSettings_CliResources); });
}

namespace Cli = SettingsStrings::Cli;

namespace {

const QString toolName = QStringLiteral("fw");
// The line that tells our script from any other program of the same name.
const QByteArray scriptMarker = "# Ferrywing CLI:";

enum class Outcome { Done, Failed };

void tell(Outcome outcome, const QString &message, const QString &informativeText = QString())
{
    Alert::show({message, informativeText, {QStringLiteral("Close")}, outcome == Outcome::Done});
}

// The PATH this program was started with: a folder made since shows up there only from the next login on.
bool inSearchPath(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QString &entry : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (entry == folder || (!canonical.isEmpty() && QFileInfo(entry).canonicalFilePath() == canonical))
            return true;
    }
    return false;
}

// Without intermediate folders, as a missing parent means the system is not laid out as expected.
bool createFolder(const QString &path, QString *error)
{
    std::error_code code;
    std::filesystem::create_directory(path.toStdString(), code);
    *error = QString::fromStdString(code.message());
    return !code;
}

bool isOurScript(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4096).contains(scriptMarker);
}

QString shellQuoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

}

CliInstaller::CliInstaller(QString systemFolder, QString userFolder)
    : m_systemFolder(std::move(systemFolder)), m_userFolder(std::move(userFolder))
{
}

CliInstaller CliInstaller::standard()
{
    return CliInstaller(QStringLiteral("/usr/local/bin"), QDir::homePath() + QStringLiteral("/.local/bin"));
}

QString CliInstaller::installedPath() const
{
    for (const QString &folder : {m_systemFolder, m_userFolder}) {
        const QString path = folder + QLatin1Char('/') + toolName;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool CliInstaller::isCliInstalled() const
{
    return !installedPath().isEmpty();
}

void CliInstaller::installCliAction(const Done &done, QObject *context)
{
    const QString path = installedPath();
    if (!path.isEmpty()) {
        uninstall(path);
        done();
        return;
    }
    install(done, context);
}

void CliInstaller::uninstall(const QString &path)
{
    QFile file(path);
    if (!isOurScript(path))
        tell(Outcome::Failed, Cli::uninstallFailed.arg(path, Cli::notOurScript));
    else if (!file.remove())
        tell(Outcome::Failed, Cli::uninstallFailed.arg(path, file.errorString()));
    else
        tell(Outcome::Done, Cli::uninstalled);
}

// Into the system folder when it can be written or made; otherwise into the user's own folder, when the user agrees.
void CliInstaller::install(const Done &done, QObject *context) const
{
    const QFileInfo system(m_systemFolder);
    QString error;
    if (system.isDir() ? system.isWritable() : createFolder(m_systemFolder, &error)) {
        installInto(m_systemFolder);
        done();
        return;
    }
    if (!system.isDir())
        FW_LOG_ERROR(Cli::createFailedLog.arg(m_systemFolder, error));
    Alert::ask({Cli::systemFolderLocked.arg(m_systemFolder), Cli::userFolderOffer.arg(m_userFolder),
                {QStringLiteral("Install"), QStringLiteral("Cancel")}},
               [installer = *this, done](int answer) {
                   if (answer == 0)
                       installer.installIntoUserFolder();
                   done();
               },
               context);
}

void CliInstaller::installIntoUserFolder() const
{
    if (!QFileInfo(m_userFolder).isDir() && !QDir().mkpath(m_userFolder)) {
        tell(Outcome::Failed, Cli::createFailed.arg(m_userFolder), QStringLiteral("The folder could not be created."));
        return;
    }
    installInto(m_userFolder);
}

void CliInstaller::installInto(const QString &folder) const
{
    const QString path = folder + QLatin1Char('/') + toolName;
    const QByteArray contents = script().toUtf8();
    // The name may have become a link while the user was asked: it is never written or changed through one.
    const QString error = contents.isEmpty()
        ? QStringLiteral("The script is missing from this build.")
        : ExclusiveFile::write(path, contents,
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (!error.isEmpty()) {
        tell(Outcome::Failed, Cli::installFailed, Cli::installFailedDetail.arg(folder, path, error));
        return;
    }
    QString detail = Cli::installedDetail.arg(path);
    if (!inSearchPath(folder))
        detail += QStringLiteral("\n\n") + Cli::notInPathYet.arg(folder);
    tell(Outcome::Done, Cli::installed, detail);
}

// The script names this program, wherever it was installed, so the tool works without it in the search path.
QString CliInstaller::script() const
{
    initCliResources();
    QFile resource(QStringLiteral(":/settings/fw.sh"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/ferrywing");
    return QString::fromUtf8(resource.readAll()).replace(QStringLiteral("@FERRYWING@"), shellQuoted(program));
}
