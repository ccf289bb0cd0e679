#pragma once
// The persistent key-value store: typed integer, float and string values under UTF-8 keys, kept
// in one SQLite file in WAL mode. Every write is committed before the call returns, so a value
// survives the process being killed right after a Set. Thread-safe (one lock per store).
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kezo::platform {

class PersistentStore {
  public:
    // Opens (or creates) the store file at `path`, creating its parent directories. A file SQLite
    // finds damaged or not a database is moved aside to "<path>.corrupt-<YYYYmmdd-HHMMSS>" with an
    // error line in the log, and a new empty store is started; an empty (0-byte) file becomes a new
    // store with a warning. Any other failure (full disk, no permission, I/O error, a lock held
    // elsewhere, a directory that cannot be made) leaves the file as it is and returns null, with
    // `error` set (when not null) saying why.
    static std::unique_ptr<PersistentStore> Open(const std::string& path, std::string* error);

    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    // Returns the integer stored under `key`, or `def` when the key is absent or holds another type.
    int GetInt(const std::string& key, int def = 0);
    // Returns the float stored under `key`, or `def` when the key is absent or holds another type.
    float GetFloat(const std::string& key, float def = 0.0f);
    // Returns the string stored under `key`, or `def` when the key is absent or holds another type.
    std::string GetString(const std::string& key, const std::string& def = std::string());

    // Stores an integer under `key`, replacing any value of any type. False (and an error line) on failure.
    bool SetInt(const std::string& key, int value);
    // Stores a float under `key`, replacing any value of any type. False (and an error line) on failure.
    bool SetFloat(const std::string& key, float value);
    // Stores a string under `key`, replacing any value of any type. False (and an error line) on failure.
    bool SetString(const std::string& key, const std::string& value);

    // True when `key` holds a value of any type.
    bool HasKey(const std::string& key);
    // Removes `key` if present. False (and an error line) on failure.
    bool DeleteKey(const std::string& key);
    // Removes every key. False (and an error line) on failure.
    bool DeleteAll();
    // Moves committed writes from the write-ahead log into the main file and syncs it. Writes are
    // already durable against a process crash without it; this adds durability against power loss.
    bool Save();

    // The file this store was opened on.
    const std::string& Path() const { return path_; }

  private:
    enum class ValueType { Int = 0, Float = 1, String = 2 };

    PersistentStore(std::string path, sqlite3* db);
    // SQLite's result code of the first statement that cannot be prepared, or SQLITE_OK (0).
    int Prepare(std::string* error);
    // Runs the lookup statement for `key`; on a row of `type` leaves it positioned there and returns true.
    bool FindValue(const std::string& key, ValueType type);
    bool WriteValue(const std::string& key, ValueType type, sqlite3_stmt* bound);
    bool RunSimple(sqlite3_stmt* stmt, const std::string& key, const char* what);
    void ReportError(const char* what, const std::string& key, int code);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* has_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
};

// The directory for the player's data: "$XDG_DATA_HOME/kezo" when that variable holds an absolute
// path, else "~/.local/share/kezo". It is not created here.
std::string DefaultDataDir();

// Creates `path` and its missing parents (mode 0755 before the umask). True when it exists as a
// directory afterwards; otherwise false with `error` (when not null) naming the failing directory.
bool EnsureDirectory(const std::string& path, std::string* error);

// The store facade game code uses. The engine attaches its store; with none attached, reads return
// the default and each write logs a warning and is dropped.
class Prefs {
  public:
    // Makes `store` the one every call below forwards to; null detaches. The caller keeps ownership.
    static void Attach(PersistentStore* store);
    // The attached store, or null.
    static PersistentStore* Attached();

    // Integer under `key`, or `def` (absent key, other type, no store).
    static int GetInt(const std::string& key, int def = 0);
    // Float under `key`, or `def` (absent key, other type, no store).
    static float GetFloat(const std::string& key, float def = 0.0f);
    // String under `key`, or `def` (absent key, other type, no store).
    static std::string GetString(const std::string& key, const std::string& def = std::string());
    // Stores an integer under `key` at once.
    static void SetInt(const std::string& key, int value);
    // Stores a float under `key` at once.
    static void SetFloat(const std::string& key, float value);
    // Stores a string under `key` at once.
    static void SetString(const std::string& key, const std::string& value);
    // True when `key` holds a value (false with no store).
    static bool HasKey(const std::string& key);
    // Removes `key`.
    static void DeleteKey(const std::string& key);
    // Removes every key.
    static void DeleteAll();
    // Flushes the store to its file (see PersistentStore::Save).
    static void Save();
};

}  // namespace kezo::platform
