#pragma once

// How the process's allocator hands memory back to the system.
class ProcessMemory
{
public:
    // Large blocks (a decoded picture's pixels, transfer buffers) are mapped on their own and unmapped once freed, so
    // a short task leaves no dirty memory behind in the arena of the pool thread that ran it. Called at start, before
    // other threads run.
    static void returnLargeBlocksWhenFreed();
};
