#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

// A program's command line through QCommandLineParser, with the --help and --version that every program answers
// before it starts anything: help and version on standard output (exit status 0), refused arguments with the reason
// and the usage on standard error (exit status 2). Qt's own options are not taken: after "--" every argument is a
// name, whatever it looks like.
class ProgramCommandLine
{
public:
    enum class Outcome { Run, Help, Version, Refused };
    static constexpr int refusedStatus = 2;

    explicit ProgramCommandLine(const QString &description);

    // For the program's own options and arguments, added before parse().
    QCommandLineParser &parser();
    const QCommandLineParser &parser() const;
    // Reads the arguments, the program's name first; an unknown option or a missing value refuses them.
    void parse(const QStringList &arguments);
    // Refuses arguments that parsed but do not make sense, unless they were refused already or ask for an answer.
    void refuse(const QString &reason);
    Outcome outcome() const;
    QString error() const;
    // The usage, naming the program as its application object was started.
    QString helpText() const;
    // Prints the answer to Help, Version (versionLine) or Refused and returns the exit status. Called before the
    // program makes its application object: the usage needs one for a moment.
    int answer(char *programName, const QString &versionLine) const;

    static QStringList arguments(int argc, char **argv);

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    Outcome m_outcome = Outcome::Refused;
    QString m_error;
};
