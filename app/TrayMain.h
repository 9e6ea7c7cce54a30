#pragma once

#include <QStringList>

// The tray program lives in a module of its own (libferrywing-tray.so next to the program), which the program loads
// only when no running instance took its request: a second start hands its files over without first mapping the
// tray program's libraries, which takes several times as long as the hand-over.
namespace TrayMain {

inline constexpr char moduleName[] = "libferrywing-tray.so";
inline constexpr char entryPoint[] = "ferrywingTrayMain";
// Runs the tray program until it quits and returns its exit status; request is the command line's message,
// terminationPipe the read end of TerminationSignals::catchSignals.
using Entry = int (*)(int &argc, char **argv, const QStringList &request, int terminationPipe);
}
