#pragma once

#include <functional>

// Where work runs: the main (interface) thread, the global low/high-priority pools, or later on the main thread.
class Dispatch
{
public:
    enum class Priority { Low, High };
    using Work = std::function<void()>;

    static void main(Work work);
    // Runs on the main thread and waits; runs inline when called on the main thread.
    static void mainSync(const Work &work);
    static void after(double seconds, Work work);
    static void global(Priority priority, Work work);
    static bool isMainThread();
};
