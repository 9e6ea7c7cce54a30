/*
 * Registers a wrapping SQLite VFS as the default, so a test can make disk writes fail. Each file
 * it opens forwards every I/O method to a file of the default VFS, except xWrite, which returns
 * the code in the shared failure value while that value isn't SQLITE_OK. open lays the File header
 * and the default VFS's file side by side in the one block that SQLite allocates with the
 * wrapper's szOsFile. The FailingDisk constructor registers the wrapper and sets the code, and the
 * destructor sets it back to SQLITE_OK. The wrapper stays registered, so files opened under it
 * keep going through it but write normally again.
 */
#include "tests/core/history/FailingDisk.h"

#include <sqlite3.h>

#include <atomic>

namespace {

// Shared by every wrapped file on every thread; SQLITE_OK lets writes through to the inner file.
std::atomic<int> failure{SQLITE_OK};

// Our file in front of the default file system's, which lies right behind it in the same block.
struct File
{
    // base must come first so that the sqlite3_file pointer SQLite passes in can be cast to File.
    sqlite3_file base;
    // Set by open to the bytes right after this header, where the default VFS keeps its own file.
    sqlite3_file *inner;
};

sqlite3_file *inner(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file)->inner;
}

int close(sqlite3_file *file)
{
    return inner(file)->pMethods->xClose(inner(file));
}

int read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return inner(file)->pMethods->xRead(inner(file), buffer, amount, offset);
}

int write(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    // Database, journal and WAL files all get these methods, so each of their writes fails alike,
    // and nothing reaches the inner file while the code is set.
    if (const int code = failure.load(); code != SQLITE_OK)
        return code;
    return inner(file)->pMethods->xWrite(inner(file), buffer, amount, offset);
}

int truncate(sqlite3_file *file, sqlite3_int64 size)
{
    return inner(file)->pMethods->xTruncate(inner(file), size);
}

int sync(sqlite3_file *file, int flags)
{
    return inner(file)->pMethods->xSync(inner(file), flags);
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return inner(file)->pMethods->xFileSize(inner(file), size);
}

int lock(sqlite3_file *file, int level)
{
    return inner(file)->pMethods->xLock(inner(file), level);
}

int unlock(sqlite3_file *file, int level)
{
    return inner(file)->pMethods->xUnlock(inner(file), level);
}

int checkReservedLock(sqlite3_file *file, int *reserved)
{
    return inner(file)->pMethods->xCheckReservedLock(inner(file), reserved);
}

int fileControl(sqlite3_file *file, int operation, void *argument)
{
    return inner(file)->pMethods->xFileControl(inner(file), operation, argument);
}

int sectorSize(sqlite3_file *file)
{
    return inner(file)->pMethods->xSectorSize(inner(file));
}

int deviceCharacteristics(sqlite3_file *file)
{
    return inner(file)->pMethods->xDeviceCharacteristics(inner(file));
}

int shmMap(sqlite3_file *file, int region, int size, int extend, void volatile **memory)
{
    return inner(file)->pMethods->xShmMap(inner(file), region, size, extend, memory);
}

int shmLock(sqlite3_file *file, int offset, int count, int flags)
{
    return inner(file)->pMethods->xShmLock(inner(file), offset, count, flags);
}

void shmBarrier(sqlite3_file *file)
{
    inner(file)->pMethods->xShmBarrier(inner(file));
}

int shmUnmap(sqlite3_file *file, int deleteFlag)
{
    return inner(file)->pMethods->xShmUnmap(inner(file), deleteFlag);
}

int fetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **pages)
{
    return inner(file)->pMethods->xFetch(inner(file), offset, amount, pages);
}

int unfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return inner(file)->pMethods->xUnfetch(inner(file), offset, page);
}

// Version 3: memory-mapped pages and the WAL's shared memory too.
const sqlite3_io_methods methods = {3,           close,      read,    write,      truncate,
                                    sync,        fileSize,   lock,    unlock,     checkReservedLock,
                                    fileControl, sectorSize, deviceCharacteristics, shmMap, shmLock,
                                    shmBarrier,  shmUnmap,   fetch,   unfetch};

sqlite3_vfs *defaultVfs()
{
    // The static is set on the first call, which failingVfs makes before registering the wrapper,
    // so it stays the original default and the wrapper never wraps itself.
    static sqlite3_vfs *const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *ours = reinterpret_cast<File *>(file);
    // ours + 1 is the first byte after the File header, the space the larger szOsFile reserved for
    // the inner file.
    ours->inner = reinterpret_cast<sqlite3_file *>(ours + 1);
    const int result = defaultVfs()->xOpen(defaultVfs(), name, ours->inner, flags, outFlags);
    // SQLite calls xClose on a file whose pMethods is not null even after a failed open, so a null
    // here keeps it from closing an inner file that was never opened.
    ours->base.pMethods = result == SQLITE_OK && ours->inner->pMethods ? &methods : nullptr;
    return result;
}

sqlite3_vfs &failingVfs()
{
    static sqlite3_vfs vfs = [] {
        // The copy keeps the default's delete, access, path, randomness and time methods, so only
        // opening and the name differ.
        sqlite3_vfs wrapper = *defaultVfs();
        wrapper.zName = "failing-disk";
        // If the default's file takes N bytes, each open gets sizeof(File) + N: the header first
        // and the inner file after it.
        wrapper.szOsFile = static_cast<int>(sizeof(File)) + defaultVfs()->szOsFile;
        wrapper.xOpen = open;
        return wrapper;
    }();
    return vfs;
}

}

FailingDisk::FailingDisk(int code)
{
    // The default from now on; connections keep the file system they were opened with.
    sqlite3_vfs_register(&failingVfs(), 1);
    failure = code;
}

FailingDisk::~FailingDisk()
{
    // Only the code is reset; files opened under the wrapper go on forwarding, now writing
    // normally.
    failure = SQLITE_OK;
}
