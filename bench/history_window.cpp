// The history window over a store of 10,000 uploads (each with a thumbnail file): the time from making the window
// to its first paint, and from each key typed into the search field to the repainted list, with the process's
// resident memory after opening. Goals: under 150 ms to open, under 30 ms per keystroke.
//   history_window [UPLOADS]
#include "bench/HistorySeed.h"
#include "core/SecureDefaults.h"
#include "core/connections/ConnectionStore.h"
#include "core/history/HistoryStore.h"
#include "menubar/history/HistoryModel.h"
#include "menubar/history/QVHistoryViewController.h"
#include "platform/files/FileLocations.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// Lets the benchmark wait for the list's paint.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / (1024 * 1024);
}

// Runs the event loop until the list has painted; the time it took in milliseconds.
double untilPainted(PaintWatch &watch, const QElapsedTimer &timer)
{
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return timer.nsecsElapsed() / 1e6;
}

}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, (home.path() + "/" + variable).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int uploads = argc > 1 ? std::atoi(argv[1]) : 10000;
    QDir().mkpath(FileLocations::applicationSupportDirectory());
    ConnectionStore connections(SecureDefaults::shared());
    HistoryStore store(FileLocations::applicationSupportDirectory() + "History.sqlite");
    HistorySeed::fill(store, uploads);
    const double before = residentMegabytes();
    QElapsedTimer query;
    query.start();
    const qsizetype rows = store.listing().rowIds(QString()).size();
    std::printf("store query alone: %.1f ms for %lld rows\n", query.nsecsElapsed() / 1e6, static_cast<long long>(rows));

    PaintWatch watch;
    QElapsedTimer timer;
    timer.start();
    QVHistoryViewController window(store, connections);
    window.tableView()->viewport()->installEventFilter(&watch);
    window.showWindow();
    window.reloadHistory();
    const double open = untilPainted(watch, timer);
    std::printf("uploads: %d\nopen to first paint: %.1f ms (goal < 150 ms)\n", window.model()->rowCount(), open);
    std::printf("resident memory: %.1f MB before the window, %.1f MB with it open\n", before, residentMegabytes());

    const QString typed = QStringLiteral("screenshot 12");
    double worst = 0;
    double total = 0;
    for (const QChar key : typed) {
        watch.painted = false;
        timer.restart();
        QTest::keyClick(window.searchField(), key.toLatin1());
        const double keystroke = untilPainted(watch, timer);
        worst = std::max(worst, keystroke);
        total += keystroke;
        std::printf("key '%c': %.1f ms, %d uploads listed\n", key.toLatin1(), keystroke, window.model()->rowCount());
    }
    std::printf("per keystroke: %.1f ms on average, %.1f ms at most (goal < 30 ms)\n", total / typed.size(), worst);
    return open < 150 && worst < 30 ? 0 : 1;
}
