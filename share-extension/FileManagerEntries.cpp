#include "share-extension/FileManagerEntries.h"

#include "platform/desktop/DesktopEntryExec.h"
#include "platform/base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString installedKey = QStringLiteral("fileManagerEntriesInstalled");
const QString openWithEntry = QStringLiteral("applications/ferrywing-share.desktop");

enum class Kind { ShellScript, KeyFile };

struct Entry
{
    QString path;  // below the user's data folder
    QString text;  // %1 is the command that starts this program
    Kind kind;
    bool executable;
};

QList<Entry> sendToEntries()
{
    return {
        {QStringLiteral("nautilus/scripts/Share with Ferrywing"),
         QStringLiteral("#!/bin/sh\n# Shares the selected files and folders with Ferrywing.\nexec %1 \"$@\"\n"),
         Kind::ShellScript, true},
        {QStringLiteral("kio/servicemenus/ferrywing-share.desktop"),
         QStringLiteral("[Desktop Entry]\nType=Service\nMimeType=all/all;\nActions=shareWithFerrywing;\n"
                        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n"
                        "[Desktop Action shareWithFerrywing]\nName=Share with Ferrywing\nIcon=ferrywing\nExec=%1 %F\n"),
         Kind::KeyFile, true},
        {QStringLiteral("Thunar/sendto/ferrywing-share.desktop"),
         QStringLiteral("[Desktop Entry]\nType=Application\nName=Ferrywing\nIcon=ferrywing\nExec=%1 %F\n"
                        "MimeType=application/octet-stream;inode/directory;\n"),
         Kind::KeyFile, false},
        {QStringLiteral("nemo/actions/ferrywing-share.nemo_action"),
         QStringLiteral("[Nemo Action]\nName=Share with Ferrywing\nIcon-Name=ferrywing\nExec=%1 %F\n"
                        "Selection=notnone\nExtensions=any;dir;\n"),
         Kind::KeyFile, false},
    };
}

// Single quotes keep every character of the path as it is.
QString shellQuoted(const QString &argument)
{
    return QLatin1Char('\'') + QString(argument).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// Raw key-file text: the value's own escaping doubles every backslash of the quoted argument once more.
QString desktopQuoted(const QString &argument)
{
    return DesktopEntryExec::quoted(argument).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QString openWithText(const QString &command)
{
    QFile packaged(QStringLiteral(":/ferrywing-share.desktop"));
    packaged.open(QIODevice::ReadOnly);
    return QString::fromUtf8(packaged.readAll())
        .replace(QRegularExpression(QStringLiteral("^Exec=\\S+"), QRegularExpression::MultilineOption),
                 QStringLiteral("Exec=") + desktopQuoted(command));
}

bool writeNewFile(const QString &path, const QString &text, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.remove();
        return false;
    }
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return true;
}

}

void FileManagerEntries::installOnce()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ferrywing"), QStringLiteral("ferrywing-share"));
    if (settings.value(installedKey).toBool())
        return;
    install(command());
    settings.setValue(installedKey, true);
}

int FileManagerEntries::install(const QString &command)
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/');
    int written = 0;
    for (const Entry &entry : sendToEntries()) {
        const QString line = entry.kind == Kind::ShellScript ? shellQuoted(command) : desktopQuoted(command);
        if (writeNewFile(dataFolder + entry.path, entry.text.arg(line), entry.executable)) {
            FW_LOG_INFO(QStringLiteral("Installed %1").arg(dataFolder + entry.path));
            ++written;
        }
    }
    // A packaged "Open with" entry wins; one of our own only stands in when there is none.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, openWithEntry).isEmpty()
        && writeNewFile(dataFolder + openWithEntry, openWithText(command), false)) {
        FW_LOG_INFO(QStringLiteral("Installed %1").arg(dataFolder + openWithEntry));
        ++written;
    }
    return written;
}

QString FileManagerEntries::command()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(self).fileName();
    const QString found = QStandardPaths::findExecutable(name);
    return !found.isEmpty() && QFileInfo(found).canonicalFilePath() == QFileInfo(self).canonicalFilePath() ? name : self;
}
