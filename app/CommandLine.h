#pragma once

#include <QStringList>

// What a start of `ferrywing` asks for, as a message the running instance understands:
//   ferrywing FILE...               upload the files (the first at once, the others queued)
//   ferrywing --upload-text         upload the text read from standard input
//   ferrywing --upload-clipboard    upload what the clipboard holds
//   ferrywing --command NAME        do what the shortcut of the command NAME (its settings key) does
class CommandLine
{
public:
    enum class Kind { Nothing, OpenFiles, UploadText, UploadClipboard, Command };

    // The message for the given arguments (without the program name); files become absolute paths and
    // --upload-text reads its text from standard input now.
    static QStringList message(const QStringList &arguments);
    static Kind kind(const QStringList &message);
    // The files or the text of a message.
    static QStringList files(const QStringList &message);
    static QString text(const QStringList &message);
    static QString command(const QStringList &message);
};
