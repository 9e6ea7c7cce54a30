#include "platform/base/ProcessMemory.h"

#include <malloc.h>

namespace {

// glibc's own starting threshold.
constexpr int largeBlockBytes = 128 * 1024;
// Well above what a thread's working state takes; glibc's own is 128 KiB.
constexpr int keptFreeBytes = 32 * 1024 * 1024;

}

void ProcessMemory::returnLargeBlocksWhenFreed()
{
    // glibc raises the threshold to the size of every mapped block freed (up to 32 MiB), after which such blocks come
    // from the arenas and stay there, dirty, once freed; each thread has its own arena. Setting it keeps it fixed.
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

void ProcessMemory::keepFreedMemoryForReuse()
{
    mallopt(M_TRIM_THRESHOLD, keptFreeBytes);
}
