#pragma once

// The main thread's queue of dispatched blocks, as tests wait on it.
class MainThread
{
public:
    // Blocks queued on the main thread run in order, so once this one has run, every earlier one has.
    static void flush(int timeoutMs);
};
