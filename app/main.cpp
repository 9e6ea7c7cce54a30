#include "app/CommandLine.h"
#include "app/TrayMain.h"
#include "core/CoreStrings.h"
#include "platform/desktop/DisplayRequired.h"
#include "platform/process/InstanceLock.h"
#include "platform/process/InstanceSocket.h"
#include "platform/files/PrivateFiles.h"
#include "platform/process/TerminationSignals.h"

#include <QFileInfo>
#include <QLibrary>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A running instance answers at once. One that does not (stopped, busy, still starting on a loaded machine) is waited
// for, and the user told so; after the longest wait the start gives up rather than start a second instance.
constexpr auto quietWait = 2s;
constexpr auto longestWait = 30s;
constexpr auto retryInterval = 50ms;

enum class Start { HandedOver, RunHere, GaveUp };

// Gives the request to the running instance, or takes over the lock once no instance holds it (none ran, or the one
// that did has ended).
Start handOverOrClaim(InstanceLock &lock, const QString &path, const QStringList &request)
{
    const Clock::time_point begin = Clock::now();
    bool told = false;
    while (!lock.acquire()) {
        const Clock::duration waited = Clock::now() - begin;
        if (waited >= longestWait) {
            std::fprintf(stderr,
                         "Ferrywing is running but did not take the request within %d seconds, so nothing was handed "
                         "over. Try again once it responds, or end it and start it again.\n",
                         int(longestWait.count()));
            return Start::GaveUp;
        }
        const auto patience = std::chrono::ceil<std::chrono::milliseconds>((told ? longestWait : quietWait) - waited);
        switch (InstanceSocket::forward(path, request, patience)) {
        case InstanceSocket::HandOver::Taken:
            return Start::HandedOver;
        case InstanceSocket::HandOver::AnotherUser:
            std::fprintf(stderr, "Another user holds %s: nothing was handed over.\n", qPrintable(path));
            return Start::GaveUp;
        case InstanceSocket::HandOver::NotListening:
            // Not listening yet, or ending.
            std::this_thread::sleep_for(retryInterval);
            break;
        case InstanceSocket::HandOver::NoAnswer:
            break;
        }
        if (!told && Clock::now() - begin >= quietWait) {
            std::fprintf(stderr,
                         "Ferrywing is running but has not answered for %d seconds; waiting up to %d seconds for it "
                         "to take the request...\n",
                         int(quietWait.count()), int(longestWait.count()));
            told = true;
        }
    }
    return Start::RunHere;
}

// The sockets of the instances running on any display of this user's: a terminal without a display (ssh, a console)
// still reaches the Ferrywing of the desktop session.
QList<InstanceSocket::DisplaySocket> runningInstances()
{
    QList<InstanceSocket::DisplaySocket> running;
    for (const InstanceSocket::DisplaySocket &socket :
         InstanceSocket::pathsOfAllDisplays(CoreStrings::singleInstanceName)) {
        InstanceLock lock(socket.path);
        if (!lock.acquire())
            running.append(socket);
    }
    return running;
}

// The tray program needs a display: without one the request goes to a running Ferrywing, or the start says why not.
int handOverWithoutDisplay(const QStringList &request)
{
    if (CommandLine::kind(request) == CommandLine::Kind::UploadClipboard) {
        std::fputs(
            "ferrywing: --upload-clipboard reads the clipboard of a display, and DISPLAY and WAYLAND_DISPLAY name "
            "none: run it in your desktop session.\n",
            stderr);
        return 2;
    }
    const QList<InstanceSocket::DisplaySocket> running = runningInstances();
    if (running.size() > 1) {
        QStringList displays;
        for (const InstanceSocket::DisplaySocket &socket : running)
            displays << socket.display;
        std::fprintf(stderr,
                     "ferrywing: Ferrywing runs on several displays (%s): set DISPLAY or WAYLAND_DISPLAY to the one to "
                     "hand the request to.\n",
                     qPrintable(displays.join(QStringLiteral(", "))));
        return 2;
    }
    if (running.size() == 1) {
        InstanceLock lock(running.first().path);
        const Start start = handOverOrClaim(lock, running.first().path, request);
        // A Ferrywing that ended meanwhile leaves none to hand the request to.
        if (start != Start::RunHere)
            return start == Start::HandedOver ? 0 : 1;
    }
    std::fputs("ferrywing: no display to run Ferrywing on (DISPLAY and WAYLAND_DISPLAY name none) and no Ferrywing "
               "running to hand the request to: start Ferrywing in your desktop session first.\n",
               stderr);
    return 2;
}

// The request is read already: Qt sees the program's name only, so that no file name is taken for one of its options.
int runTrayProgram(char *programName, const QStringList &request, int terminationPipe)
{
    int argc = 1;
    char *argv[] = {programName, nullptr};
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QLibrary module(folder + QLatin1Char('/') + QLatin1String(TrayMain::moduleName));
    const auto entry = reinterpret_cast<TrayMain::Entry>(module.resolve(TrayMain::entryPoint));
    if (!entry) {
        std::fprintf(stderr, "Unable to load the tray program: %s\n", qPrintable(module.errorString()));
        return 1;
    }
    return entry(argc, argv, request, terminationPipe);
}

}

int main(int argc, char **argv)
{
    PrivateFiles::restrictNewFiles();
    const CommandLine commandLine(ProgramCommandLine::arguments(argc, argv));
    if (commandLine.parsed().outcome() != ProgramCommandLine::Outcome::Run)
        return commandLine.parsed().answer(argv[0], QStringLiteral("Ferrywing " FERRYWING_VERSION));
    const QStringList request = commandLine.message();
    if (!DisplayRequired::isNamed())
        return handOverWithoutDisplay(request);
    const QString path = InstanceSocket::path(CoreStrings::singleInstanceName);
    // Held until the tray program ends.
    InstanceLock lock(path);
    const Start start = handOverOrClaim(lock, path, request);
    // A start that hands its files to the running instance says nothing: the running one shows what it does.
    if (start == Start::RunHere) {
        // The tray program writes its files from its first moment on: a signal while it starts ends it the orderly
        // way too, once it runs.
        const int terminationPipe = TerminationSignals::catchSignals();
        std::fputs("Ferrywing " FERRYWING_VERSION " starting\n", stderr);
        return runTrayProgram(argv[0], request, terminationPipe);
    }
    return start == Start::HandedOver ? 0 : 1;
}
