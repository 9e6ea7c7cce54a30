#pragma once

#include <functional>

class QObject;

// Where work runs: the main (interface) thread, the global low/high-priority pools, or later on the main thread.
// The main thread never waits in a local event loop (exec(), QEventLoop): an object can be deleted under the handler
// that waits. Blocking work goes to a pool and reports back with Dispatch::main; dialogs open with open().
class Dispatch
{
public:
    enum class Priority { Low, High };
    using Work = std::function<void()>;

    static void main(Work work);
    // Runs on the main thread and waits; runs inline when called on the main thread.
    static void mainSync(const Work &work);
    // Runs inline when called on the main thread, else posts to it without waiting. Posted work is dropped when
    // its context (an object of the main thread) is deleted before it runs.
    static void onMainThread(Work work, QObject *context = nullptr);
    static void after(double seconds, Work work);
    static void global(Priority priority, Work work);
    // Waits, `milliseconds` at most, until no work of the global pools runs or waits there, delivering what is posted
    // to the main thread meanwhile (pooled work may wait for it, and may start more). Returns how many tasks still
    // run. The one wait of the main thread for the pools: at the end of a program or a test, outside any handler.
    static int finishGlobalWork(int milliseconds);
    static bool isMainThread();
};
