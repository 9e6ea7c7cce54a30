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
    QString text;  // %1 is the program, quoted for the entry's format; in key files, %2 is its path as a value
    Kind kind;
    bool executable;
};

// Each entry names the program by its full path, since a file manager's PATH may lack the folder it lies in. Once
// the program is gone, the file managers hide the key files (TryExec, Nemo's Dependencies); the script, which
// Nautilus still lists, says that Ferrywing is not installed and fails.
QList<Entry> sendToEntries()
{
    return {
        {QStringLiteral("nautilus/scripts/Share with Ferrywing"),
         QStringLiteral(
             "#!/bin/sh\n# Shares the selected files and folders with Ferrywing.\nprogram=%1\n"
             "if [ ! -x \"$program\" ]; then\n"
             "  echo \"Share with Ferrywing: Ferrywing is not installed. Remove this script with: rm \\\"$0\\\"\" >&2\n"
             "  exit 1\nfi\nexec \"$program\" \"$@\"\n"),
         Kind::ShellScript, true},
        {QStringLiteral("kio/servicemenus/ferrywing-share.desktop"),
         QStringLiteral("[Desktop Entry]\nType=Service\nTryExec=%2\nMimeType=all/all;\nActions=shareWithFerrywing;\n"
                        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n"
                        "[Desktop Action shareWithFerrywing]\nName=Share with Ferrywing\nIcon=ferrywing\nExec=%1 %F\n"),
         Kind::KeyFile, true},
        {QStringLiteral("Thunar/sendto/ferrywing-share.desktop"),
         QStringLiteral("[Desktop Entry]\nType=Application\nName=Ferrywing\nIcon=ferrywing\nTryExec=%2\nExec=%1 %F\n"
                        "MimeType=application/octet-stream;inode/directory;\n"),
         Kind::KeyFile, false},
        {QStringLiteral("nemo/actions/ferrywing-share.nemo_action"),
         QStringLiteral("[Nemo Action]\nName=Share with Ferrywing\nIcon-Name=ferrywing\nDependencies=%2;\nExec=%1 %F\n"
                        "Selection=notnone\nExtensions=any;dir;\n"),
         Kind::KeyFile, false},
    };
}

// Text as the raw value of a key-file string.
QString keyFileValue(const QString &text)
{
    return QString(text).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// Single quotes keep every character of the path as it is.
QString shellQuoted(const QString &argument)
{
    return QLatin1Char('\'') + QString(argument).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// Raw key-file text: the value's own escaping doubles every backslash of the quoted argument once more.
QString desktopQuoted(const QString &argument)
{
    return keyFileValue(DesktopEntryExec::quoted(argument));
}

QString openWithText(const QString &program)
{
    QFile packaged(QStringLiteral(":/ferrywing-share.desktop"));
    packaged.open(QIODevice::ReadOnly);
    return QString::fromUtf8(packaged.readAll())
        .replace(QRegularExpression(QStringLiteral("^TryExec=.*$"), QRegularExpression::MultilineOption),
                 QStringLiteral("TryExec=") + keyFileValue(program))
        .replace(QRegularExpression(QStringLiteral("^Exec=\\S+"), QRegularExpression::MultilineOption),
                 QStringLiteral("Exec=") + desktopQuoted(program));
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
    install(QCoreApplication::applicationFilePath());
    settings.setValue(installedKey, true);
}

int FileManagerEntries::install(const QString &program)
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/');
    int written = 0;
    for (const Entry &entry : sendToEntries()) {
        const QString text = entry.kind == Kind::ShellScript ? entry.text.arg(shellQuoted(program))
                                                             : entry.text.arg(desktopQuoted(program), keyFileValue(program));
        if (writeNewFile(dataFolder + entry.path, text, entry.executable)) {
            FW_LOG_INFO(QStringLiteral("Installed %1").arg(dataFolder + entry.path));
            ++written;
        }
    }
    // A packaged "Open with" entry wins; one of our own only stands in when there is none.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, openWithEntry).isEmpty()
        && writeNewFile(dataFolder + openWithEntry, openWithText(program), false)) {
        FW_LOG_INFO(QStringLiteral("Installed %1").arg(dataFolder + openWithEntry));
        ++written;
    }
    return written;
}
