/*
 * Installs a pass-through SQLite file layer as the default, forwarding every call to the layer
 * that was default before, and lets a test stop one write to a main database file. holdNextWrite
 * arms the hold. The next such write, on whatever thread, disarms it, marks holding and waits on
 * the condition variable until release clears holding. A test can poll isHolding to know a writer
 * is stopped, act while it waits, then call release. The destructor releases and makes the earlier
 * default layer the default again.
 */
#include "tests/support/resultfixture/writeholdvfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace KT7Test {

// Every call goes on to the default layer found at the start; only the
// writes of database files may stop on the way.
struct WriteHoldVfs::State
{
    // The open file: this head, then the default layer's file.
    struct File
    {
        // Kept first, so the sqlite3_file pointer SQLite passes is also a File pointer; the
        // default layer's file follows directly after File.
        sqlite3_file head;
        State* state;
        // Set at open only for the main database file, so writes to journals, logs and temporary
        // files never wait.
        bool database;
    };

    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    // Whether registration succeeded. isValid reports it, and the destructor only unregisters when
    // it is set.
    bool registered = false;
    mutable std::mutex mutex;
    std::condition_variable changed;
    // armed is set by holdNextWrite and holding by the write that catches it; both change only
    // under mutex.
    bool armed = false;
    bool holding = false;

    void waitIfArmed()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Only the first write after arming stops, since it clears armed at once. Writes on other
        // threads pass while it waits, because wait releases the mutex.
        if (!armed)
            return;
        armed = false;
        holding = true;
        changed.notify_all();
        // The predicate sends a spurious wake-up back to waiting; only release, by clearing
        // holding, lets the write go on.
        changed.wait(lock, [this] { return !holding; });
    }

    static sqlite3_vfs* baseOf(sqlite3_vfs* vfs) { return static_cast<State*>(vfs->pAppData)->base; }
    static sqlite3_file* real(sqlite3_file* file)
    {
        // SQLite allocates szOsFile bytes per file, sizeof(File) plus the default layer's size, so
        // the inner file starts right after File.
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
    }
    static const sqlite3_io_methods* io(sqlite3_file* file) { return real(file)->pMethods; }

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* held = reinterpret_cast<File*>(file);
        held->state = static_cast<State*>(vfs->pAppData);
        held->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        sqlite3_file* inner = real(file);
        // Cleared first, so that a failed inner open that sets no methods leaves the head without
        // methods too.
        inner->pMethods = nullptr;
        const int rc = baseOf(vfs)->xOpen(baseOf(vfs), name, inner, flags, outFlags);
        // SQLite closes what has methods, even after a failed open.
        file->pMethods = inner->pMethods ? &kIo : nullptr;
        return rc;
    }

    static int close(sqlite3_file* file) { return io(file)->xClose(real(file)); }
    static int read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
    {
        return io(file)->xRead(real(file), data, amount, offset);
    }
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        auto* held = reinterpret_cast<File*>(file);
        // The wait comes before the write reaches the inner file, so nothing of this write is on
        // disk while it is held.
        if (held->database)
            held->state->waitIfArmed();
        return io(file)->xWrite(real(file), data, amount, offset);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size) { return io(file)->xTruncate(real(file), size); }
    static int sync(sqlite3_file* file, int flags) { return io(file)->xSync(real(file), flags); }
    static int fileSize(sqlite3_file* file, sqlite3_int64* size) { return io(file)->xFileSize(real(file), size); }
    static int lock(sqlite3_file* file, int level) { return io(file)->xLock(real(file), level); }
    static int unlock(sqlite3_file* file, int level) { return io(file)->xUnlock(real(file), level); }
    static int checkReservedLock(sqlite3_file* file, int* out)
    {
        return io(file)->xCheckReservedLock(real(file), out);
    }
    static int fileControl(sqlite3_file* file, int op, void* arg)
    {
        return io(file)->xFileControl(real(file), op, arg);
    }
    static int sectorSize(sqlite3_file* file) { return io(file)->xSectorSize(real(file)); }
    static int deviceCharacteristics(sqlite3_file* file) { return io(file)->xDeviceCharacteristics(real(file)); }
    static int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
    {
        // Inner method tables have the shared-memory calls from version 2 on and the fetch calls
        // from version 3 on. With an older table these report an error or do nothing.
        return io(file)->iVersion >= 2 ? io(file)->xShmMap(real(file), region, size, extend, out) : SQLITE_IOERR;
    }
    static int shmLock(sqlite3_file* file, int offset, int n, int flags)
    {
        return io(file)->iVersion >= 2 ? io(file)->xShmLock(real(file), offset, n, flags) : SQLITE_IOERR;
    }
    static void shmBarrier(sqlite3_file* file)
    {
        if (io(file)->iVersion >= 2)
            io(file)->xShmBarrier(real(file));
    }
    static int shmUnmap(sqlite3_file* file, int deleteFlag)
    {
        return io(file)->iVersion >= 2 ? io(file)->xShmUnmap(real(file), deleteFlag) : SQLITE_OK;
    }
    static int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
    {
        // Without memory mapping, a null page with SQLITE_OK tells SQLite to read the page the
        // normal way.
        if (io(file)->iVersion >= 3)
            return io(file)->xFetch(real(file), offset, amount, out);
        *out = nullptr;
        return SQLITE_OK;
    }
    static int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
    {
        return io(file)->iVersion >= 3 ? io(file)->xUnfetch(real(file), offset, page) : SQLITE_OK;
    }

    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir)
    {
        return baseOf(vfs)->xDelete(baseOf(vfs), name, syncDir);
    }
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
    {
        return baseOf(vfs)->xAccess(baseOf(vfs), name, flags, out);
    }
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
    {
        return baseOf(vfs)->xFullPathname(baseOf(vfs), name, size, out);
    }
    static void* dlOpen(sqlite3_vfs* vfs, const char* name) { return baseOf(vfs)->xDlOpen(baseOf(vfs), name); }
    static void dlError(sqlite3_vfs* vfs, int size, char* out) { baseOf(vfs)->xDlError(baseOf(vfs), size, out); }
    static void (*dlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
    {
        return baseOf(vfs)->xDlSym(baseOf(vfs), handle, symbol);
    }
    static void dlClose(sqlite3_vfs* vfs, void* handle) { baseOf(vfs)->xDlClose(baseOf(vfs), handle); }
    static int randomness(sqlite3_vfs* vfs, int size, char* out)
    {
        return baseOf(vfs)->xRandomness(baseOf(vfs), size, out);
    }
    static int sleep(sqlite3_vfs* vfs, int microseconds) { return baseOf(vfs)->xSleep(baseOf(vfs), microseconds); }
    static int currentTime(sqlite3_vfs* vfs, double* out) { return baseOf(vfs)->xCurrentTime(baseOf(vfs), out); }
    static int lastError(sqlite3_vfs* vfs, int size, char* out)
    {
        return baseOf(vfs)->xGetLastError(baseOf(vfs), size, out);
    }
    static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
    {
        return baseOf(vfs)->xCurrentTimeInt64(baseOf(vfs), out);
    }
    static int setSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call)
    {
        return baseOf(vfs)->xSetSystemCall(baseOf(vfs), name, call);
    }
    static sqlite3_syscall_ptr systemCall(sqlite3_vfs* vfs, const char* name)
    {
        return baseOf(vfs)->xGetSystemCall(baseOf(vfs), name);
    }
    static const char* nextSystemCall(sqlite3_vfs* vfs, const char* name)
    {
        return baseOf(vfs)->xNextSystemCall(baseOf(vfs), name);
    }

    static const sqlite3_io_methods kIo;
};

const sqlite3_io_methods WriteHoldVfs::State::kIo = {
    3,
    &State::close,
    &State::read,
    &State::write,
    &State::truncate,
    &State::sync,
    &State::fileSize,
    &State::lock,
    &State::unlock,
    &State::checkReservedLock,
    &State::fileControl,
    &State::sectorSize,
    &State::deviceCharacteristics,
    &State::shmMap,
    &State::shmLock,
    &State::shmBarrier,
    &State::shmUnmap,
    &State::fetch,
    &State::unfetch,
};

WriteHoldVfs::WriteHoldVfs()
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    // The default layer at construction: every forwarded call goes to it, and the destructor makes
    // it the default again.
    s.base = sqlite3_vfs_find(nullptr);
    if (!s.base)
        return;
    sqlite3_vfs& vfs = s.vfs;
    // The calls of later versions are only forwarded where the default layer has them.
    vfs.iVersion = std::min(s.base->iVersion, 3);
    // With a default layer of, say, 120 bytes per file, SQLite allocates sizeof(File) + 120 for
    // each file of this layer.
    vfs.szOsFile = int(sizeof(State::File)) + s.base->szOsFile;
    vfs.mxPathname = s.base->mxPathname;
    vfs.zName = "kt7-write-hold";
    vfs.pAppData = &s;
    vfs.xOpen = &State::open;
    vfs.xDelete = &State::remove;
    vfs.xAccess = &State::access;
    vfs.xFullPathname = &State::fullPathname;
    vfs.xDlOpen = &State::dlOpen;
    vfs.xDlError = &State::dlError;
    vfs.xDlSym = &State::dlSym;
    vfs.xDlClose = &State::dlClose;
    vfs.xRandomness = &State::randomness;
    vfs.xSleep = &State::sleep;
    vfs.xCurrentTime = &State::currentTime;
    vfs.xGetLastError = &State::lastError;
    vfs.xCurrentTimeInt64 = &State::currentTimeInt64;
    vfs.xSetSystemCall = &State::setSystemCall;
    vfs.xGetSystemCall = &State::systemCall;
    vfs.xNextSystemCall = &State::nextSystemCall;
    // Registered as the new default, so connections that name no layer open through this one.
    s.registered = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
}

WriteHoldVfs::~WriteHoldVfs()
{
    // Release comes first so no writer stays blocked on a layer that is being removed.
    release();
    if (!m_state->registered)
        return;
    sqlite3_vfs_unregister(&m_state->vfs);
    // Unregistering the default moves the default elsewhere, so the earlier layer is registered
    // again as default.
    sqlite3_vfs_register(m_state->base, 1);
}

bool WriteHoldVfs::isValid() const
{
    return m_state->registered;
}

// Only arms and does not wait. A write already past its check is not caught, and a second call
// before any write still holds just one write.
void WriteHoldVfs::holdNextWrite()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->armed = true;
}

// Read under the mutex, so a test polling it sees holding as soon as the writer has stopped.
bool WriteHoldVfs::isHolding() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->holding;
}

// Also clears an arm that no write has caught, and wakes the held writer, which then finishes its
// write.
void WriteHoldVfs::release()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->armed = false;
    m_state->holding = false;
    m_state->changed.notify_all();
}

} // namespace KT7Test
