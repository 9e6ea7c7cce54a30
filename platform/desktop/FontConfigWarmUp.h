#pragma once

// Reads the system's font configuration on a thread of its own while the program starts, so that the first window
// laying out text (the welcome window of a first start) finds it read instead of waiting for it.
class FontConfigWarmUp
{
public:
    static void start();
};
