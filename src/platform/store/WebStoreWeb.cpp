/*
 * Wraps SQLite's default VFS in a pass-through that asks the JavaScript side for a save after each
 * successful write, truncate or delete, and takes the results back into C++. MountWebStore first
 * registers the wrapper as the default VFS, then stores the ready callback and starts the mount;
 * kezo_store_mounted consumes that callback. An open file is a File header followed by the default
 * VFS's own file object, which the io methods reach through Real. Save results arrive in
 * kezo_store_saved, which counts successes and remembers whether saving is failing.
 */
#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/WebStore.h"

// WebStoreWeb.js
extern "C" {
void kezo_store_mount(const char* dir);
// With `now` 0 the save waits for the current task to end (NoteChange); with 1 it is asked for at
// once (FlushWebStore).
void kezo_store_request_save(int now);
int kezo_store_unsaved();
}

// SQLite sees the default (unix) file system through a thin layer whose only addition is to note
// every change to a file, so the browser copy can be brought up to date after each commit.

namespace {

// Allocated once and not destroyed, so the callback slot does not depend on the order of static
// destruction.
std::function<void(const std::string&)>& ReadyCallback() {
    static auto* ready = new std::function<void(const std::string&)>();
    return *ready;
}

int g_saves = 0;
// Set by a failed save and cleared by the next good one, so a run of failures logs a single
// warning.
bool g_saveFailing = false;

void NoteChange() {
    kezo_store_request_save(0);
}

// `base` must stay the first member: SQLite passes a sqlite3_file* and Real casts it back to
// File*. SQLite allocates the memory, szOsFile bytes of it, so no constructor runs.
struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the default VFS's file, stored right after this struct
};

sqlite3_vfs* g_default = nullptr;
sqlite3_vfs g_vfs;

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

// A null method table means the real open left nothing to close, which counts as success. Nothing
// is freed here, because the memory belongs to SQLite.
int Close(sqlite3_file* f) {
    sqlite3_file* r = Real(f);
    int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    int rc = Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
    if (rc == SQLITE_OK) NoteChange();
    return rc;
}
// A shrink changes the file as much as a write does; SQLite can end a transaction by truncating
// its journal.
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    int rc = Real(f)->pMethods->xTruncate(Real(f), size);
    if (rc == SQLITE_OK) NoteChange();
    return rc;
}
// Asks for no save of its own, since Write and Truncate have already noted the changes being
// synced.
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
// The four Shm calls serve SQLite's write-ahead log; g_methodsV1 leaves them out, so they run only
// on files whose real table is version 3 or later.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// Methods for files whose real methods are of version 3 (all the unix VFS makes); a file opened
// with an older table gets the same layer without the calls it lacks.
sqlite3_io_methods MethodsFor(int realVersion) {
    sqlite3_io_methods m = {3,
                            Close,
                            Read,
                            Write,
                            Truncate,
                            Sync,
                            FileSize,
                            Lock,
                            Unlock,
                            CheckReservedLock,
                            FileControl,
                            SectorSize,
                            DeviceCharacteristics,
                            ShmMap,
                            ShmLock,
                            ShmBarrier,
                            ShmUnmap,
                            Fetch,
                            Unfetch};
    // Anything below 3 drops to version 1, so a real table of version 2 loses its Shm calls too.
    // The version number tells SQLite not to use the fields that are null here.
    if (realVersion < 3) {
        m.iVersion = 1;
        m.xShmMap = nullptr;
        m.xShmLock = nullptr;
        m.xShmBarrier = nullptr;
        m.xShmUnmap = nullptr;
        m.xFetch = nullptr;
        m.xUnfetch = nullptr;
    }
    return m;
}
// Open hands out pointers to these two tables, so they must outlive every open file.
const sqlite3_io_methods g_methods = MethodsFor(3);
const sqlite3_io_methods g_methodsV1 = MethodsFor(1);

// Opens the real file in the memory behind the File header and gives SQLite the method table that
// fits its version.
int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // Cleared first, so that a real open which fails early leaves null here and not leftover
    // memory.
    file->real->pMethods = nullptr;
    int rc = g_default->xOpen(g_default, name, file->real, flags, outFlags);
    // Follows the real method table and not `rc`: SQLite calls xClose even after a failed open
    // when pMethods is set, and the real file then needs its close.
    if (file->real->pMethods)
        f->pMethods = file->real->pMethods->iVersion >= 3 ? &g_methods : &g_methodsV1;
    else
        f->pMethods = nullptr;
    return rc;
}

// In SQLite's delete journal mode, removing the journal is what completes a commit. A browser copy
// that still held the journal could be rolled back when next opened, so a delete needs a save as
// well.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    int rc = g_default->xDelete(g_default, name, syncDir);
    if (rc == SQLITE_OK) NoteChange();
    return rc;
}
// This and the plain forwards below pass g_default in place of the VFS they receive, because the
// default's functions expect their own structure.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_default->xAccess(g_default, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_default->xFullPathname(g_default, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return g_default->xDlOpen(g_default, name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
    g_default->xDlError(g_default, size, out);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return g_default->xDlSym(g_default, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) {
    g_default->xDlClose(g_default, handle);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return g_default->xRandomness(g_default, size, out);
}
int Sleep(sqlite3_vfs*, int micro) {
    return g_default->xSleep(g_default, micro);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return g_default->xCurrentTime(g_default, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return g_default->xGetLastError ? g_default->xGetLastError(g_default, size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_default->xCurrentTimeInt64(g_default, out);
}

// The guard matters beyond saving work: a second pass would find g_vfs as the default, and every
// call would then forward to itself without end.
void RegisterVfs() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    sqlite3_initialize();
    // Must be looked up before g_vfs is registered, while the built-in VFS is still the default.
    g_default = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 is the one that adds xCurrentTimeInt64; the system call hooks of version 3 are not
    // offered.
    g_vfs.iVersion = 2;
    // Room for both parts of an open file. With 4-byte pointers File takes 8 bytes, so a default
    // size of 100 gives 108, and the real file starts at byte 8.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_default->szOsFile;
    g_vfs.mxPathname = g_default->mxPathname;
    g_vfs.zName = "kezo-web";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 1 makes this the default VFS, used by databases opened without naming one. SQLite keeps
    // the pointer, which is why g_vfs is a global.
    sqlite3_vfs_register(&g_vfs, 1);
}

}  // namespace

// Takes over `error`, which must come from malloc or be null; null becomes "", meaning success.
extern "C" EMSCRIPTEN_KEEPALIVE void kezo_store_mounted(char* error) {
    std::string text = error ? error : "";
    std::free(error);
    // The slot is emptied before the call, so a repeated report finds nothing to run and the
    // callback may itself store a new one.
    auto ready = std::move(ReadyCallback());
    ReadyCallback() = nullptr;
    if (ready) ready(text);
}

// Frees `error` on both outcomes. Results of fail, fail, ok, ok log one warning and one recovery
// message, and raise g_saves by 2.
extern "C" EMSCRIPTEN_KEEPALIVE void kezo_store_saved(int ok, char* error) {
    std::string text = error ? error : "";
    std::free(error);
    if (ok) {
        ++g_saves;
        if (g_saveFailing) kezo::platform::Log::Info("Persistent store: the browser's storage saves again");
        g_saveFailing = false;
        return;
    }
    // Once per run of failures: the page goes on, and the next save tries again.
    if (!g_saveFailing)
        kezo::platform::Log::Warning("Persistent store: the browser did not save the progress (" + text +
                                     "); it is kept for this page load and saved again with the next change");
    g_saveFailing = true;
}

namespace kezo::platform {

// The VFS comes first, so it is in place when `ready` opens the store. The callback is stored
// before the mount starts, so it is there whenever the result arrives.
void MountWebStore(const std::string& dir, std::function<void(const std::string& error)> ready) {
    RegisterVfs();
    ReadyCallback() = std::move(ready);
    kezo_store_mount(dir.c_str());
}

void FlushWebStore() {
    if (kezo_store_unsaved()) kezo_store_request_save(1);
}

int WebStoreSaves() {
    return g_saves;
}

}  // namespace kezo::platform
