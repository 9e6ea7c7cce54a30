/*
 * Parses a start's arguments into one request and turns it into a string list, the message, that
 * the running instance receives; the static readers decode such a list by its first element. The
 * constructor registers three options and the FILE positional, parses, then checkRequest refuses
 * several requests at once, an unknown command name or empty standard input through m_parsed.
 * message() is meant only for a start whose outcome is Run. A message begins with one of the full
 * option strings or with an absolute path, never both.
 */
#include "app/CommandLine.h"

#include "core/CoreStrings.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// The full strings, dashes included, tag the message; mid(2) strips the "--" to give the option
// names, e.g. "--upload-text" becomes "upload-text".
const QString uploadTextOption = QStringLiteral("--upload-text");
const QString uploadClipboardOption = QStringLiteral("--upload-clipboard");
const QString commandOption = QStringLiteral("--command");

// Wraps the stdin handle in a QFile and reads to end of input, so it blocks until the writer
// closes; a failed open returns an empty string, which checkRequest refuses like empty input.
QString standardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

}

CommandLine::CommandLine(const QStringList &arguments)
    : m_parsed(QStringLiteral("Uploads files, text or the clipboard with Ferrywing and copies the link.\n"
                              "Without arguments it starts Ferrywing in the tray; while Ferrywing runs, a start\n"
                              "hands its request to it."))
    , m_uploadText(uploadTextOption.mid(2), QStringLiteral("Upload the text read from standard input."))
    , m_uploadClipboard(uploadClipboardOption.mid(2), QStringLiteral("Upload what the clipboard holds."))
    , m_command(commandOption.mid(2),
                QStringLiteral("Do what the shortcut of the command NAME does; NAME is its settings key, one of: %1.")
                    .arg(CoreStrings::Shortcut::commands.join(QStringLiteral(", "))),
                QStringLiteral("NAME"))
{
    QCommandLineParser &parser = m_parsed.parser();
    parser.addOptions({m_uploadText, m_uploadClipboard, m_command});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Files to upload: the first at once, the others queued. Put -- "
                                                "before names that begin with \"-\"."),
                                 QStringLiteral("[FILE...]"));
    // Parsing comes first because checkRequest reads the parser's state and the outcome it set.
    m_parsed.parse(arguments);
    checkRequest();
}

// One request a start: files, text, the clipboard or one command, and a command that exists.
void CommandLine::checkRequest()
{
    const QCommandLineParser &parser = m_parsed.parser();
    // Any number of files counts as one request, but each --command counts on its own: "a.png
    // --upload-clipboard" gives 1+0+1+0 = 2, and "--command x --command y" gives 2, both refused.
    const qsizetype requests = (parser.positionalArguments().isEmpty() ? 0 : 1) + (parser.isSet(m_uploadText) ? 1 : 0)
                               + (parser.isSet(m_uploadClipboard) ? 1 : 0) + parser.values(m_command).size();
    if (requests > 1) {
        m_parsed.refuse(QStringLiteral("Give files, --upload-text, --upload-clipboard or one --command, not several."));
        return;
    }
    // Empty when --command is absent; the set check below keeps that empty name from being looked
    // up.
    const QString name = parser.value(m_command);
    if (parser.isSet(m_command) && !CoreStrings::Shortcut::commands.contains(name)) {
        m_parsed.refuse(QStringLiteral("Unknown command \"%1\". The commands are: %2")
                            .arg(name, CoreStrings::Shortcut::commands.join(QStringLiteral(", "))));
        return;
    }
    // Read only for a start that runs: one that answers --help must not wait for input.
    if (parser.isSet(m_uploadText) && m_parsed.outcome() == ProgramCommandLine::Outcome::Run) {
        m_text = standardInput();
        if (m_text.isEmpty())
            m_parsed.refuse(QStringLiteral("No text to upload: standard input was empty."));
    }
}

const ProgramCommandLine &CommandLine::parsed() const
{
    return m_parsed;
}

QStringList CommandLine::message() const
{
    const QCommandLineParser &parser = m_parsed.parser();
    // checkRequest leaves at most one of these set, so the order of the checks only picks the tag.
    if (parser.isSet(m_uploadText))
        return {uploadTextOption, m_text};
    if (parser.isSet(m_uploadClipboard))
        return {uploadClipboardOption};
    if (parser.isSet(m_command))
        return {commandOption, parser.value(m_command)};
    // Relative names are resolved against this start's working directory, so the running instance,
    // whose working directory may differ, reaches the same files.
    QStringList paths;
    for (const QString &argument : parser.positionalArguments())
        paths << QFileInfo(argument).absoluteFilePath();
    return paths;
}

// Paths are absolute, so an option never reads as a file.
CommandLine::Kind CommandLine::kind(const QStringList &message)
{
    // A start without arguments sends an empty list.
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
    // value(1) returns an empty string when the message has no second element.
    return kind(message) == Kind::UploadText ? message.value(1) : QString();
}

QString CommandLine::command(const QStringList &message)
{
    return kind(message) == Kind::Command ? message.value(1) : QString();
}
