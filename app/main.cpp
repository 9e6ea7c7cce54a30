#include "app/CommandLine.h"
#include "app/TrayMain.h"
#include "core/CoreStrings.h"
#include "platform/InstanceSocket.h"
#include "platform/PrivateFiles.h"

#include <QFileInfo>
#include <QLibrary>

#include <chrono>
#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int runTrayProgram(int &argc, char **argv, const QStringList &request)
{
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QLibrary module(folder + QLatin1Char('/') + QLatin1String(TrayMain::moduleName));
    const auto entry = reinterpret_cast<TrayMain::Entry>(module.resolve(TrayMain::entryPoint));
    if (!entry) {
        std::fprintf(stderr, "Unable to load the tray program: %s\n", qPrintable(module.errorString()));
        return 1;
    }
    return entry(argc, argv, request);
}

}

int main(int argc, char **argv)
{
    PrivateFiles::restrictNewFiles();
    std::fputs("main_nonmas()\n", stderr);
    const QStringList request = CommandLine::message(argumentsOf(argc, argv));
    const QStringList &commands = CoreStrings::Shortcut::commands;
    if (CommandLine::kind(request) == CommandLine::Kind::Command && !commands.contains(CommandLine::command(request))) {
        std::fprintf(stderr, "Unknown command \"%s\". The commands are: %s\n",
                     qPrintable(CommandLine::command(request)), qPrintable(commands.join(", ")));
        return 2;
    }
    if (InstanceSocket::forward(InstanceSocket::path(CoreStrings::singleInstanceName), request, std::chrono::seconds(2))
        == InstanceSocket::HandOver::Taken)
        return 0;
    return runTrayProgram(argc, argv, request);
}
