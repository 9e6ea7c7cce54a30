#pragma once

// How the process's allocator hands memory back to the system.
class ProcessMemory
{
public:
    // Large blocks (a decoded picture's pixels, transfer buffers) are mapped on their own and unmapped once freed, so
    // a short task leaves no dirty memory behind in the arena of the pool thread that ran it. Called at start, before
    // other threads run.
    static void returnLargeBlocksWhenFreed();
    // Memory freed at the top of an arena stays with the process for the next allocations instead of going back to
    // the system at once: work that allocates and frees the same large state for each of many items (zlib's, for
    // each entry of an archive) would otherwise fault it in afresh each time. Called at start, before other threads
    // run.
    static void keepFreedMemoryForReuse();
};
