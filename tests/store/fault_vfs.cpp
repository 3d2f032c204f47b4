/*
 * Puts a layer between SQLite and the platform's default file system that can refuse writes,
 * truncations and opens on demand. SQLite enters through g_vfs; its open call places the real file
 * right behind a FaultFile and hands out kMethods, whose functions reach the real file through
 * realOf. The armed fault is global to the process and read on each write, so it also hits files
 * that are already open. Installation has to come before the connections are opened, because a
 * file opened earlier does not pass through here.
 */
#include "fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace tq::store::test {

namespace {

// Atomic because one thread may arm a fault while others are inside SQLite calls.
std::atomic<DiskFault> g_fault{DiskFault::None};
// The errno that SQLite asks for after a failed call.
std::atomic<int> g_errno{0};
// Set before g_vfs is registered and not changed afterwards, so the functions below read it
// without a lock.
sqlite3_vfs* g_base = nullptr;

// SQLite knows only the sqlite3_file pointer, so base must stay the first member for the casts to
// hold. real points into the same allocation, directly after this struct.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<FaultFile*>(file)->real;
}

// The result of a write while armed; SQLITE_OK when not armed.
int refusedWrite()
{
    switch (g_fault.load()) {
    case DiskFault::Full:
        return SQLITE_FULL;
    case DiskFault::Gone:
        g_errno = EIO;
        return SQLITE_IOERR_WRITE;
    case DiskFault::None:
        break;
    }
    return SQLITE_OK;
}

int fileClose(sqlite3_file* f)
{
    // A real file without methods was not opened and needs no close. The memory of both file
    // objects belongs to SQLite, so nothing is freed here.
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    return rc;
}
int fileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    // The fault is decided before the real file is touched, so a refused write leaves no partial
    // data.
    if (const int rc = refusedWrite(); rc != SQLITE_OK)
        return rc;
    return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    // A full disk keeps its code, while the write error of a removed disk is turned into the code
    // for a failed truncation.
    if (const int rc = refusedWrite(); rc != SQLITE_OK)
        return rc == SQLITE_FULL ? rc : SQLITE_IOERR_TRUNCATE;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fileSync(sqlite3_file* f, int flags)
{
    // Passed on even while a fault is armed, as are reads and locks.
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fileUnlock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fileCheckLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fileSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fileDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p);
}

// The entries are positional and follow sqlite3_io_methods. Version 3 tells SQLite that the shared
// memory calls, used by WAL, and the fetch calls are present; they are forwarded unchecked, so the
// real file must offer them too.
const sqlite3_io_methods kMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* mine = reinterpret_cast<FaultFile*>(file);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open. Clearing it
    // first means the early return below leaves nothing to close.
    mine->base.pMethods = nullptr;
    if (g_fault.load() == DiskFault::Gone) {
        g_errno = ENOENT;
        return SQLITE_CANTOPEN;
    }
    // This space exists because szOsFile asks for both structs together.
    mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
    const int rc = g_base->xOpen(g_base, name, mine->real, flags, outFlags);
    // Follows the real file's methods and not rc: an open can fail and still need its close, which
    // then arrives through fileClose.
    if (mine->real->pMethods)
        mine->base.pMethods = &kMethods;
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    return g_base->xDelete(g_base, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_base->xAccess(g_base, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_base->xFullPathname(g_base, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name)
{
    return g_base->xDlOpen(g_base, name);
}
void vfsDlError(sqlite3_vfs*, int size, char* out)
{
    g_base->xDlError(g_base, size, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_base->xDlSym(g_base, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle)
{
    g_base->xDlClose(g_base, handle);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_base->xRandomness(g_base, size, out);
}
int vfsSleep(sqlite3_vfs*, int micros)
{
    return g_base->xSleep(g_base, micros);
}
int vfsCurrentTime(sqlite3_vfs*, double* out)
{
    return g_base->xCurrentTime(g_base, out);
}
int vfsGetLastError(sqlite3_vfs*, int size, char* out)
{
    // An injected failure made no system call, so the base has no matching errno to give.
    if (g_fault.load() != DiskFault::None)
        return g_errno.load();
    return g_base->xGetLastError(g_base, size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_base->xCurrentTimeInt64(g_base, out);
}

// SQLite keeps the pointer it is given at registration, so this object has static storage.
sqlite3_vfs g_vfs{};

} // namespace

void installFaultVfs()
{
    // A second run would find g_vfs itself as the default and make it its own base, and each
    // forwarded call would then recurse without end.
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        // Version 2 covers xCurrentTimeInt64; the system call hooks of version 3 are not provided.
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_base->szOsFile;
        g_vfs.mxPathname = g_base->mxPathname;
        g_vfs.zName = "tq-fault";
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // Comes last, when every field is filled in, since other threads may use the file system
        // from here on. The 1 makes it the default.
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

void armDiskFault(DiskFault fault)
{
    g_fault = fault;
}

} // namespace tq::store::test
