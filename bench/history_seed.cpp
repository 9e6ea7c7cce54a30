// Seeds the history of the user whose XDG folders are set, for a benchmark that then starts the program.
//   history_seed UPLOADS
#include "bench/HistorySeed.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "platform/files/FileLocations.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The program's own folders.
    QCoreApplication::setApplicationName(QStringLiteral("Ferrywing"));
    QDir().mkpath(FileLocations::applicationSupportDirectory());
    HistoryStore store(FileLocations::applicationSupportDirectory() + CoreStrings::historyStoreFile);
    HistorySeed::fill(store, argc > 1 ? std::atoi(argv[1]) : 100000);
    return store.save() ? 1 : 0;
}
