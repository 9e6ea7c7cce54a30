/*
 * Checks how CommandLine sorts the arguments after the program's name into a start that runs,
 * help, version or a refusal, and what message a running start carries. Each case builds a
 * CommandLine from the program name plus its arguments and compares the parsed outcome, the start
 * of the error and, for runs, the message. A second test reads a message of files back through
 * kind() and files(), and a third checks that the help text names the program's options and none
 * of Qt's.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using Outcome = ProgramCommandLine::Outcome;

// Relative file names reach a message as absolute paths under the current directory, so "a.png" is
// expected as its full path here while "/tmp/b c.txt" stays as given.
QString here(const QString &name)
{
    return QDir::current().absoluteFilePath(name);
}

TEST(CommandLineTest, OptionsAreAnsweredOrRefusedAndNeverTakenForFiles)
{
    struct Case
    {
        QStringList arguments;  // after the program's name
        Outcome outcome;
        QStringList message = {};  // of a start that runs
        QString error = {};        // the start of the reason for a refusal
    };
    // After "--" every argument is a file, even "-h" or "--version"; "-" alone is a file too.
    // "--command=NAME" yields the same message as "--command NAME". Help wins over a file, but an
    // unknown option wins over help. "-platform" is read as the short options p, l, a, t, f, and
    // any two actions together are refused.
    const QList<Case> cases = {
        {.arguments = {}, .outcome = Outcome::Run},
        {.arguments = {"a.png", "/tmp/b c.txt"}, .outcome = Outcome::Run, .message = {here("a.png"), "/tmp/b c.txt"}},
        {.arguments = {"--", "--odd-name"}, .outcome = Outcome::Run, .message = {here("--odd-name")}},
        {.arguments = {"--", "-h", "--version"}, .outcome = Outcome::Run, .message = {here("-h"), here("--version")}},
        {.arguments = {"-"}, .outcome = Outcome::Run, .message = {here("-")}},
        {.arguments = {"--upload-clipboard"}, .outcome = Outcome::Run, .message = {"--upload-clipboard"}},
        {.arguments = {"--command", "captureScreenShortcut"},
         .outcome = Outcome::Run,
         .message = {"--command", "captureScreenShortcut"}},
        {.arguments = {"--command=pasteboardUploadShortcut"},
         .outcome = Outcome::Run,
         .message = {"--command", "pasteboardUploadShortcut"}},
        {.arguments = {"--help"}, .outcome = Outcome::Help},
        {.arguments = {"-h"}, .outcome = Outcome::Help},
        {.arguments = {"a.png", "--help"}, .outcome = Outcome::Help},
        {.arguments = {"--version"}, .outcome = Outcome::Version},
        {.arguments = {"-v"}, .outcome = Outcome::Version},
        {.arguments = {"--bogus"}, .outcome = Outcome::Refused, .error = "Unknown option 'bogus'."},
        {.arguments = {"a.png", "--bogus"}, .outcome = Outcome::Refused, .error = "Unknown option 'bogus'."},
        {.arguments = {"--help", "--bogus"}, .outcome = Outcome::Refused, .error = "Unknown option 'bogus'."},
        {.arguments = {"-platform", "xcb"}, .outcome = Outcome::Refused, .error = "Unknown options: p, l, a, t, f"},
        {.arguments = {"--command"}, .outcome = Outcome::Refused, .error = "Missing value after '--command'."},
        {.arguments = {"--command", "noSuchShortcut"},
         .outcome = Outcome::Refused,
         .error = "Unknown command \"noSuchShortcut\". The commands are: pasteboardUploadShortcut, "},
        {.arguments = {"--upload-text", "a.png"}, .outcome = Outcome::Refused, .error = "Give files, --upload-text"},
        {.arguments = {"--upload-clipboard", "--command", "captureScreenShortcut"},
         .outcome = Outcome::Refused,
         .error = "Give files, --upload-text"},
        {.arguments = {"--command", "captureScreenShortcut", "--command", "composeNoteShortcut"},
         .outcome = Outcome::Refused,
         .error = "Give files, --upload-text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The list includes the program's own name first, as a process receives it.
        const CommandLine commandLine(QStringList{"ferrywing"} + c.arguments);
        EXPECT_EQ(commandLine.parsed().outcome(), c.outcome);
        // Only the start of the error is compared, so the list of commands after "The commands
        // are:" is not spelled out; a case with no error gives an empty prefix, which any error
        // starts with.
        EXPECT_TRUE(commandLine.parsed().error().startsWith(c.error)) << commandLine.parsed().error().toStdString();
        // A message is only compared for a start that runs.
        if (c.outcome == Outcome::Run) {
            EXPECT_EQ(commandLine.message(), c.message);
        }
    }
}

// What a running instance does with a message never depends on a file's name.
TEST(CommandLineTest, AMessageOfFilesIsReadAsFiles)
{
    // Four names that look like options are given after "--", so the message must carry them as
    // paths.
    const QStringList message = CommandLine({"ferrywing", "--", "--upload-clipboard", "--command"}).message();
    // The message is read by what it holds, not by the look of its entries: these entries make it
    // a message of files to open.
    EXPECT_EQ(CommandLine::kind(message), CommandLine::Kind::OpenFiles);
    EXPECT_EQ(CommandLine::files(message), QStringList({here("--upload-clipboard"), here("--command")}));
}

TEST(CommandLineTest, TheHelpNamesEveryOption)
{
    const QString help = CommandLine({"ferrywing", "--help"}).parsed().helpText();
    // Besides the options, the help must show the file arguments and list the command names, of
    // which "captureiOSShortcut" is one.
    for (const char *option : {"-h, --help", "-v, --version", "--upload-text", "--upload-clipboard", "--command <NAME>",
                               "[FILE...]", "captureiOSShortcut"}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option << "\n" << help.toStdString();
    }
    EXPECT_FALSE(help.contains("--help-all")) << "Qt's own options are not taken";
}

}
