// Stores that cannot be opened for reasons outside the file: a full disk, missing permissions.
// A healthy save must stay where it is, untouched, so that the next launch finds the progress.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "platform/core/Log.h"
#include "platform/store/PersistentStore.h"

namespace kezo::platform {
namespace {

namespace fs = std::filesystem;

using testing::ReadFile;
using testing::TempDir;

// A store with progress in it, closed as the game leaves it at exit.
void WriteSave(const std::string& path) {
    // The store closes when the pointer leaves this scope, so callers read the file only after
    // that. A failed ASSERT returns from this helper alone and the calling test runs on, which is
    // why one caller also checks that the file has content.
    std::string error;
    auto store = PersistentStore::Open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    store->SetInt("levelReach", 7);
    store->SetInt("Diamond", 120);
}

// Looks only at direct entries of the folder, not into subfolders. Zero means that no file there
// carries the mark of a save set aside as corrupt.
int AsideFiles(const fs::path& dir) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
    return n;
}

// Expects the two values WriteSave stored. Opening has to succeed here, so a test must first give
// back the disk space, the file system or the permissions it took away.
void ExpectSaveReadsBack(const std::string& path) {
    std::string error;
    auto store = PersistentStore::Open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(store->GetInt("levelReach"), 7);
    EXPECT_EQ(store->GetInt("Diamond"), 120);
}

// Every write and every shared-memory page SQLite asks for fails as on a full disk; reads work.
// Stands in for a full file system where none can be mounted.
struct FullDiskVfs {
    // The default file system as it was before Installed put its wrapper in place. The wrapper
    // forwards to it, and the destructor makes it the default again.
    static inline sqlite3_vfs* base = nullptr;
    static inline sqlite3_vfs vfs{};
    // One table serves all wrapped files, so each successful Open fills it again from the methods
    // of the file just opened.
    static inline sqlite3_io_methods methods{};
    static inline const sqlite3_io_methods* baseMethods = nullptr;

    // SQLite knows just the header, which must stay the first member so that Real can cast the
    // pointer back. The real file is a separate allocation, owned by this wrapper from a
    // successful Open until xClose.
    struct File {
        sqlite3_file header;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Opens the file through the base file system, then hands SQLite a wrapper whose methods
    // forward to the real file, apart from the ones that fail on purpose.
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* out, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(out);
        file->real = static_cast<sqlite3_file*>(sqlite3_malloc(base->szOsFile));
        // SQLite calls xClose even after a failed open if the methods are set, so they stay null
        // until the wrapper is complete.
        file->header.pMethods = nullptr;
        int rc = base->xOpen(base, name, file->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            // The same rule holds one level down: if the base set methods despite its failure, its
            // file must be closed before the memory goes.
            if (file->real->pMethods) file->real->pMethods->xClose(file->real);
            sqlite3_free(file->real);
            return rc;
        }
        baseMethods = file->real->pMethods;
        // The copy brings the version number along. The callbacks are then replaced, since a
        // copied one would take the wrapper for the base's own file structure.
        methods = *baseMethods;
        methods.xClose = [](sqlite3_file* f) {
            int rc = Real(f)->pMethods->xClose(Real(f));
            sqlite3_free(Real(f));
            return rc;
        };
        methods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
            return Real(f)->pMethods->xRead(Real(f), p, n, at);
        };
        // Refuses before the base is reached, so no byte of the save can change through a write.
        methods.xWrite = [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; };
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return Real(f)->pMethods->xTruncate(Real(f), size);
        };
        methods.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return Real(f)->pMethods->xFileSize(Real(f), size);
        };
        methods.xLock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); };
        methods.xUnlock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        };
        methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        };
        methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        // SQLite maps the index of its write-ahead log through this call. With a null page and an
        // error it gets no shared memory to work on.
        methods.xShmMap = [](sqlite3_file*, int, int, int, void volatile** page) {
            *page = nullptr;
            return SQLITE_IOERR_SHMSIZE;
        };
        methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
        };
        methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        methods.xShmUnmap = [](sqlite3_file* f, int del) {
            return Real(f)->pMethods->xShmUnmap(Real(f), del);
        };
        methods.xFetch = nullptr;
        methods.xUnfetch = nullptr;
        // Version 3 is what adds xFetch and xUnfetch. Reporting at most 2 keeps SQLite from
        // calling the two null pointers and sends its reads through xRead.
        if (methods.iVersion > 2) methods.iVersion = 2;
        file->header.pMethods = &methods;
        return SQLITE_OK;
    }

    // Makes this the default file system of the process until the returned guard ends.
    struct Installed {
        Installed() {
            // Must come before the registration below, or the lookup would return the wrapper
            // itself and Open would call itself without end.
            base = sqlite3_vfs_find(nullptr);
            vfs = *base;
            // Version 1 hides the later members copied from the base. The size tells SQLite how
            // much memory to allocate for the file it passes to Open, so it must cover the whole
            // File.
            vfs.iVersion = 1;
            vfs.szOsFile = sizeof(File);
            vfs.zName = "kezo-full-disk";
            vfs.xOpen = Open;
            // The 1 makes it the default, so a store that names no file system gets this one.
            sqlite3_vfs_register(&vfs, 1);
        }
        ~Installed() {
            sqlite3_vfs_unregister(&vfs);
            sqlite3_vfs_register(base, 1);
        }
    };
};

// A tiny tmpfs filled to the last byte, when this machine lets the test mount one.
class FullTmpfs {
  public:
    // Mounting normally needs root. If it fails, the folder remains an ordinary one and mounted()
    // tells the test to fall back on FullDiskVfs.
    explicit FullTmpfs(const std::string& dir) : dir_(dir) {
        fs::create_directory(dir_);
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullTmpfs() {
        // Detaching works even while a file in it is still open, where a plain unmount would
        // report it as busy.
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes filler until the file system refuses more.
    void Fill() {
        std::FILE* f = std::fopen((dir_ + "/filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string block(4096, 'x');
        // Without the flush, stdio could hold the data in its buffer and the full disk would show
        // up late. The loop ends at the first short write or failed flush.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
        // Small writes may still fit in a partly used block; use them up too.
        f = std::fopen((dir_ + "/filler2").c_str(), "wb");
        // On a full file system even creating this second file may fail, which is fine here: there
        // is then nothing left to use up.
        if (f) {
            while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
            }
            std::fclose(f);
        }
    }

  private:
    std::string dir_;
    bool mounted_ = false;
};

TEST(StoreFaults, FullDiskLeavesAHealthySaveInPlace) {
    TempDir scratch;
    FullTmpfs tmpfs(scratch.File("disk"));
    const std::string path = scratch.File("disk/prefs.sqlite");
    WriteSave(path);
    const std::string before = ReadFile(path);
    ASSERT_FALSE(before.empty());
    {
        // Declared first, so it is destroyed last: the store closes before the wrapped file system
        // is unregistered. It stays empty when the real tmpfs is in use.
        std::optional<FullDiskVfs::Installed> injected;
        if (tmpfs.mounted()) {
            tmpfs.Fill();
        } else {
            injected.emplace();
        }
        LogCapture log;
        std::string error;
        auto store = PersistentStore::Open(path, &error);
        EXPECT_EQ(store, nullptr) << "a store that cannot write must not pretend to save";
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // The refusal must not be treated as corruption: no message about moving the file, no copy
        // beside it, and the same bytes as before.
        EXPECT_EQ(log.CountContaining("moved it to"), 0);
        EXPECT_EQ(AsideFiles(fs::path(path).parent_path()), 0) << "a full disk is no corruption";
        EXPECT_EQ(ReadFile(path), before);
    }
    // The filler has to go before the save can be opened for writing again. Without a mount there
    // is none, and the injected file system already ended with the block above.
    if (tmpfs.mounted()) {
        fs::remove(scratch.File("disk/filler"));
        fs::remove(scratch.File("disk/filler2"));
    }
    ExpectSaveReadsBack(path);
}

// Runs `open` as a user without the rights the case takes away: as root the kernel would grant
// every permission, so the check runs in a child that gives up root first.
int OpenAsUnprivileged(const std::string& path) {
    // The exit code carries the result: 0 refused with the path in the error, 1 opened, 2 refused
    // without the path, 10 could not give up root. A child killed by a signal gives 100 plus its
    // number, so signal 11 becomes 111.
    pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because a process that has given up root may no longer change it.
        // Using _exit keeps the child from running the exit handlers and flushing the buffers it
        // inherited from the test runner.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        std::string error;
        auto store = PersistentStore::Open(path, &error);
        if (store) ::_exit(1);
        ::_exit(error.find(path) != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(StoreFaults, FileWithoutPermissionIsLeftAlone) {
    struct Case {
        const char* name;
        // The rights left to the user who opens the store. The last case matters because SQLite
        // creates its journal files beside the database, which needs a writable folder.
        bool fileRead, fileWrite, folderWrite;
    };
    const Case cases[] = {
        {"not readable", false, false, true},
        {"read only", true, false, true},
        {"folder not writable", true, true, false},
    };
    // Root runs the check as "others"; anyone else as the owner of the files.
    const bool root = ::geteuid() == 0;
    const fs::perms r = root ? fs::perms::others_read : fs::perms::owner_read;
    const fs::perms w = root ? fs::perms::others_write : fs::perms::owner_write;
    const fs::perms x = root ? fs::perms::others_exec : fs::perms::owner_exec;
    // As root, the owner bits stay and only the "others" bits vary, so "read only" gives the file
    // mode 0704. For anyone else the owner bits are the ones under test, and the same case gives
    // 0400.
    const fs::perms kept = root ? fs::perms::owner_all : fs::perms::none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        const std::string data = scratch.File("data");
        fs::create_directory(data);
        const std::string path = data + "/prefs.sqlite";
        WriteSave(path);
        const std::string before = ReadFile(path);
        // The child must be able to pass through the scratch folder, or all cases would fail on
        // the way to the file instead of on the right they take away.
        fs::permissions(scratch.path(), fs::perms::owner_all | r | x);
        fs::permissions(path,
                        kept | (c.fileRead ? r : fs::perms::none) | (c.fileWrite ? w : fs::perms::none));
        fs::permissions(data, kept | r | x | (c.folderWrite ? w : fs::perms::none));

        EXPECT_EQ(OpenAsUnprivileged(path), 0) << "the store opened, or its error does not name the file";

        // Restored before the checks, since a test not run as root could not read the file back in
        // the "not readable" case.
        fs::permissions(data, fs::perms::owner_all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(AsideFiles(data), 0) << "a permission problem is no corruption";
        EXPECT_EQ(ReadFile(path), before);
        ExpectSaveReadsBack(path);
    }
}

TEST(StoreFaults, EmptyFileIsANewStoreWithAMessage) {
    TempDir scratch;
    const std::string path = scratch.File("prefs.sqlite");
    std::ofstream(path).close();
    ASSERT_EQ(fs::file_size(path), 0u);
    LogCapture log;
    std::string error;
    auto store = PersistentStore::Open(path, &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(
        log.Count("Persistent store " + path + " is an empty file (0 bytes); starting a new store in it"), 1);
    EXPECT_EQ(AsideFiles(scratch.path()), 0);
    EXPECT_EQ(store->GetInt("levelReach", 1), 1);
    EXPECT_TRUE(store->SetInt("levelReach", 2));
    // Closes the first store, so the value read next must come from the file and not from memory.
    store.reset();
    auto again = PersistentStore::Open(path, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->GetInt("levelReach", 1), 2);
}

}  // namespace
}  // namespace kezo::platform
