/*
 * Wraps QCommandLineParser with the help and version options that every program has, and turns the
 * parse into one Outcome that the caller acts on. The order of calls is: add the program's own
 * options through parser(), call parse(), optionally call refuse(), then read outcome() or let
 * answer() print the reply. Until parse() runs, the outcome is Refused with an empty error.
 * answer() makes a short-lived QCoreApplication only for the usage text, so it must run before the
 * program makes its own application object.
 */
#include "platform/process/ProgramCommandLine.h"

#include <QCoreApplication>

#include <cstdio>

ProgramCommandLine::ProgramCommandLine(const QString &description)
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."))
    , m_version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version and exit."))
{
    m_parser.setApplicationDescription(description);
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
}

QCommandLineParser &ProgramCommandLine::parser()
{
    return m_parser;
}

const QCommandLineParser &ProgramCommandLine::parser() const
{
    return m_parser;
}

void ProgramCommandLine::parse(const QStringList &arguments)
{
    // A parse failure comes before help and version, so "--help --bogus" is refused rather than
    // answered.
    if (!m_parser.parse(arguments)) {
        m_outcome = Outcome::Refused;
        m_error = m_parser.errorText();
    } else if (m_parser.isSet(m_help)) {
        m_outcome = Outcome::Help;
    } else if (m_parser.isSet(m_version)) {
        m_outcome = Outcome::Version;
    } else {
        m_outcome = Outcome::Run;
    }
}

void ProgramCommandLine::refuse(const QString &reason)
{
    // Only a Run outcome can be refused: Help and Version keep their answer, and an earlier
    // refusal keeps its first reason.
    if (m_outcome != Outcome::Run)
        return;
    m_outcome = Outcome::Refused;
    m_error = reason;
}

ProgramCommandLine::Outcome ProgramCommandLine::outcome() const
{
    return m_outcome;
}

QString ProgramCommandLine::error() const
{
    return m_error;
}

QString ProgramCommandLine::helpText() const
{
    return m_parser.helpText();
}

int ProgramCommandLine::answer(char *programName, const QString &versionLine) const
{
    // The version line needs no application object, so it is printed before one is made.
    if (m_outcome == Outcome::Version) {
        std::fputs(qPrintable(versionLine + QLatin1Char('\n')), stdout);
        return 0;
    }
    // The parser takes the program's name for the usage from the application object.
    int count = 1;
    char *arguments[] = {programName, nullptr};
    // QCoreApplication keeps a reference to count, so count must outlive it; the object is
    // destroyed when this method returns.
    const QCoreApplication application(count, arguments);
    if (m_outcome == Outcome::Help) {
        std::fputs(qPrintable(helpText()), stdout);
        return 0;
    }
    // A refusal prints the reason, a blank line and the usage, and returns refusedStatus (2).
    std::fputs(qPrintable(m_error + QStringLiteral("\n\n") + helpText()), stderr);
    return refusedStatus;
}

QStringList ProgramCommandLine::arguments(int argc, char **argv)
{
    QStringList arguments;
    // The program's name at argv[0] is kept, since parse() expects it first.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
