#include "app/CommandLine.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString uploadTextOption = QStringLiteral("--upload-text");
const QString uploadClipboardOption = QStringLiteral("--upload-clipboard");
const QString commandOption = QStringLiteral("--command");

QString standardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

}

QStringList CommandLine::message(const QStringList &arguments)
{
    if (arguments.value(0) == uploadTextOption)
        return {uploadTextOption, standardInput()};
    if (arguments.value(0) == uploadClipboardOption)
        return {uploadClipboardOption};
    if (arguments.value(0) == commandOption)
        return {commandOption, arguments.value(1)};
    QStringList paths;
    for (const QString &argument : arguments)
        paths << QFileInfo(argument).absoluteFilePath();
    return paths;
}

// Paths are absolute, so an option never reads as a file.
CommandLine::Kind CommandLine::kind(const QStringList &message)
{
    if (message.isEmpty())
        return Kind::Nothing;
    if (message.first() == uploadTextOption)
        return Kind::UploadText;
    if (message.first() == uploadClipboardOption)
        return Kind::UploadClipboard;
    if (message.first() == commandOption)
        return Kind::Command;
    return Kind::OpenFiles;
}

QStringList CommandLine::files(const QStringList &message)
{
    return kind(message) == Kind::OpenFiles ? message : QStringList();
}

QString CommandLine::text(const QStringList &message)
{
    return kind(message) == Kind::UploadText ? message.value(1) : QString();
}

QString CommandLine::command(const QStringList &message)
{
    return kind(message) == Kind::Command ? message.value(1) : QString();
}
