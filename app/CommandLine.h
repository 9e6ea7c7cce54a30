#pragma once

#include "platform/process/ProgramCommandLine.h"

#include <QStringList>

// What a start of `ferrywing` asks for, as a message the running instance understands:
//   ferrywing [--] FILE...          upload the files (the first at once, the others queued)
//   ferrywing --upload-text         upload the text read from standard input
//   ferrywing --upload-clipboard    upload what the clipboard holds
//   ferrywing --command NAME        do what the shortcut of the command NAME (its settings key) does
// --help and --version are answered by the start itself; so are unknown options, which are never files.
class CommandLine
{
public:
    enum class Kind { Nothing, OpenFiles, UploadText, UploadClipboard, Command };

    // Reads the arguments, the program's name first.
    explicit CommandLine(const QStringList &arguments);
    // Whether the start hands a request over (Run) or answers by itself.
    const ProgramCommandLine &parsed() const;
    // The message of a start that runs; files become absolute paths. --upload-text has read its text from standard
    // input, and refused empty input.
    QStringList message() const;

    static Kind kind(const QStringList &message);
    // The files or the text of a message.
    static QStringList files(const QStringList &message);
    static QString text(const QStringList &message);
    static QString command(const QStringList &message);

private:
    void checkRequest();

    ProgramCommandLine m_parsed;
    QCommandLineOption m_uploadText;
    QCommandLineOption m_uploadClipboard;
    QCommandLineOption m_command;
    QString m_text;
};
