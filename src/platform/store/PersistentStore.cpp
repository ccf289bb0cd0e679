#include "platform/store/PersistentStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

// Bumped when the table layout changes; a file written by a newer build is refused, not moved aside.
constexpr int kFormatVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value"
    ") WITHOUT ROWID";

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string ParentDirectory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// "<path>.corrupt-<YYYYmmdd-HHMMSS>", with "-2", "-3"... when an earlier move took that name.
std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".corrupt-" + stamp;
    std::string name = base;
    for (int n = 2; PathExists(name) || PathExists(name + "-wal"); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (db) sqlite3_close_v2(db);
    }
    void Close() {
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
    sqlite3* Release() {
        sqlite3* d = db;
        db = nullptr;
        return d;
    }
};

// SQLite's result code, with `error` set to its message when it is not OK.
int Exec(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) SetError(error, message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return rc;
}

// Reads one integer from a pragma into `value`; SQLite's result code (SQLITE_ROW on success).
int PragmaInt(sqlite3* db, const char* sql, int& value, std::string* error) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    }
    if (rc != SQLITE_ROW) SetError(error, sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc;
}

// The integrity report lists every damaged page; the first one is enough for a log line.
std::string FirstProblem(const std::string& report) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        if (!line.empty() && line.rfind("***", 0) != 0) lines.push_back(line);
        start = end + 1;
    }
    if (lines.empty()) return report;
    if (lines.size() == 1) return lines[0];
    return lines[0] + " (and " + std::to_string(lines.size() - 1) + " more problems)";
}

enum class OpenOutcome { Ok, Corrupt, Failed };

// Only SQLite's own verdict that the bytes are damaged or no database makes a file worth moving
// aside. A full disk, a missing permission, an I/O error or a lock say nothing about the file, and
// moving a healthy save away for them would lose the player's progress at the next launch.
OpenOutcome Classify(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? OpenOutcome::Corrupt : OpenOutcome::Failed;
}

// Opens and checks one file. Corrupt: the file is not a usable store and may be moved aside.
// Failed: something is wrong that moving the file would not fix (or would lose data by).
OpenOutcome OpenChecked(const std::string& path, Connection& conn, std::string* error) {
    int rc = sqlite3_open_v2(path.c_str(), &conn.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        SetError(error, conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc));
        return Classify(rc);
    }
    sqlite3_extended_result_codes(conn.db, 1);
    // Another process of the game may briefly hold the write lock.
    sqlite3_busy_timeout(conn.db, 2000);
    // A store opened read-only (a file without write permission) would lose every write in silence.
    if (sqlite3_db_readonly(conn.db, "main") == 1) {
        SetError(error, "the file cannot be written (no permission?)");
        return OpenOutcome::Failed;
    }

    // The first read of the header is where a file that is not a database shows itself.
    std::string check;
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(conn.db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            check = text ? reinterpret_cast<const char*>(text) : "";
        }
    }
    if (rc != SQLITE_ROW) SetError(error, sqlite3_errmsg(conn.db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return Classify(rc);
    if (check != "ok") {
        SetError(error, "integrity check failed: " + FirstProblem(check));
        return OpenOutcome::Corrupt;
    }

    int version = 0;
    rc = PragmaInt(conn.db, "PRAGMA user_version", version, error);
    if (rc != SQLITE_ROW) return Classify(rc);
    if (version > kFormatVersion) {
        SetError(error, "written by a newer version of the game (format " + std::to_string(version) + ")");
        return OpenOutcome::Failed;
    }

    std::string journal;
    stmt = nullptr;
    rc = sqlite3_prepare_v2(conn.db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            journal = text ? reinterpret_cast<const char*>(text) : "";
        }
    }
    if (rc != SQLITE_ROW) {
        SetError(error, sqlite3_errmsg(conn.db));
        sqlite3_finalize(stmt);
        return Classify(rc);
    }
    sqlite3_finalize(stmt);
    if (journal != "wal") {
        // Still crash-safe with a rollback journal, only slower; the file system may lack shared memory.
        Log::Warning("Persistent store " + path + ": write-ahead log unavailable (journal mode '" + journal +
                     "'), using a rollback journal");
    }
    // In WAL mode NORMAL commits reach the OS before returning, which survives a killed process;
    // only a power loss can drop the last commits, and Save() covers that with a checkpoint.
    rc = Exec(conn.db, journal == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", error);
    if (rc != SQLITE_OK) return Classify(rc);
    rc = Exec(conn.db, kSchema, error);
    if (rc != SQLITE_OK) return Classify(rc);
    if (version < kFormatVersion) {
        std::string sql = "PRAGMA user_version=" + std::to_string(kFormatVersion);
        rc = Exec(conn.db, sql.c_str(), error);
        if (rc != SQLITE_OK) return Classify(rc);
    }
    return OpenOutcome::Ok;
}

// Moves the store file and its write-ahead companions aside; false with `error` if the main file stays.
bool MoveAside(const std::string& path, std::string* aside, std::string* error) {
    *aside = AsideName(path);
    if (::rename(path.c_str(), aside->c_str()) != 0) {
        SetError(error, "cannot move it to " + *aside + ": " + std::strerror(errno));
        return false;
    }
    // The log may hold committed pages of the old file; it travels with it so nothing is lost.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (PathExists(from)) ::rename(from.c_str(), (*aside + suffix).c_str());
    }
    return true;
}

std::atomic<PersistentStore*> g_attached{nullptr};

}  // namespace

bool EnsureDirectory(const std::string& path, std::string* error) {
    if (path.empty()) {
        SetError(error, "empty directory path");
        return false;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        SetError(error, "cannot create directory " + path + ": a file of that name exists");
        return false;
    }
    std::string parent = ParentDirectory(path);
    if (!parent.empty() && parent != path && !EnsureDirectory(parent, error)) return false;
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        SetError(error, "cannot create directory " + path + ": " + std::strerror(errno));
        return false;
    }
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetError(error, "cannot create directory " + path + ": not a directory");
        return false;
    }
    return true;
}

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid for XDG variables and must be ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/kezo";
    const char* home = std::getenv("HOME");
    std::string base;
    if (home && home[0] != '\0') {
        base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        base = pw->pw_dir;
    } else {
        base = ".";
    }
    return base + "/.local/share/kezo";
}

std::unique_ptr<PersistentStore> PersistentStore::Open(const std::string& path, std::string* error) {
    if (path.empty()) {
        SetError(error, "Persistent store: empty file path");
        return nullptr;
    }
    std::string detail;
    std::string parent = ParentDirectory(path);
    if (!parent.empty() && !EnsureDirectory(parent, &detail)) {
        SetError(error, "Persistent store " + path + ": " + detail);
        return nullptr;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            SetError(error, "Persistent store " + path + ": exists but is not a regular file");
            return nullptr;
        }
        // What a kill between creating the file and its first write leaves; SQLite reads it as an
        // empty database, and saying so tells a player why the progress starts from nothing.
        if (st.st_size == 0)
            Log::Warning("Persistent store " + path +
                         " is an empty file (0 bytes); starting a new store in it");
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection conn;
        OpenOutcome outcome = OpenChecked(path, conn, &detail);
        if (outcome == OpenOutcome::Ok) {
            std::unique_ptr<PersistentStore> store(new PersistentStore(path, conn.Release()));
            int rc = store->Prepare(&detail);
            if (rc == SQLITE_OK) return store;
            outcome = Classify(rc);
            store.reset();
        }
        conn.Close();
        if (outcome == OpenOutcome::Failed || attempt == 1) break;
        std::string aside;
        std::string moveError;
        if (!MoveAside(path, &aside, &moveError)) {
            detail += "; " + moveError;
            break;
        }
        Log::Error("Persistent store " + path + " is unreadable (" + detail + "); moved it to " + aside +
                   " and started a new empty store");
    }
    SetError(error, "Persistent store " + path + ": " + detail);
    return nullptr;
}

PersistentStore::PersistentStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

PersistentStore::~PersistentStore() {
    if (g_attached.load() == this) {
        Log::Warning("Persistent store " + path_ + " destroyed while attached to Prefs; detaching it");
        g_attached.store(nullptr);
    }
    for (sqlite3_stmt* stmt : {get_, set_, has_, delete_, deleteAll_})
        sqlite3_finalize(stmt);
    // Closing the last connection checkpoints the log into the main file.
    sqlite3_close_v2(db_);
}

int PersistentStore::Prepare(std::string* error) {
    struct Entry {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Entry entries[] = {
        {&get_, "SELECT value FROM kv WHERE key = ?1 AND type = ?2"},
        {&set_, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)"},
        {&has_, "SELECT 1 FROM kv WHERE key = ?1"},
        {&delete_, "DELETE FROM kv WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM kv"},
    };
    for (const Entry& e : entries) {
        int rc = sqlite3_prepare_v3(db_, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr);
        if (rc != SQLITE_OK) {
            SetError(error, sqlite3_errmsg(db_));
            return rc;
        }
    }
    return SQLITE_OK;
}

void PersistentStore::ReportError(const char* what, const std::string& key, int code) {
    std::string text = "Persistent store " + path_ + ": " + what;
    if (!key.empty()) text += " '" + key + "'";
    text += " failed: ";
    text += sqlite3_errmsg(db_);
    if (std::strcmp(sqlite3_errmsg(db_), sqlite3_errstr(code)) != 0)
        text += std::string(" (") + sqlite3_errstr(code) + ")";
    Log::Error(text);
}

bool PersistentStore::FindValue(const std::string& key, ValueType type) {
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(get_, 2, static_cast<int>(type));
    int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) ReportError("reading", key, rc);
    return false;
}

int PersistentStore::GetInt(const std::string& key, int def) {
    std::lock_guard lock(mutex_);
    int value = def;
    if (FindValue(key, ValueType::Int)) value = sqlite3_column_int(get_, 0);
    sqlite3_reset(get_);
    return value;
}

float PersistentStore::GetFloat(const std::string& key, float def) {
    std::lock_guard lock(mutex_);
    float value = def;
    if (FindValue(key, ValueType::Float)) {
        // SQLite keeps a NaN as NULL; it is the only float that comes back that way.
        value = sqlite3_column_type(get_, 0) == SQLITE_NULL
                    ? std::numeric_limits<float>::quiet_NaN()
                    : static_cast<float>(sqlite3_column_double(get_, 0));
    }
    sqlite3_reset(get_);
    return value;
}

std::string PersistentStore::GetString(const std::string& key, const std::string& def) {
    std::lock_guard lock(mutex_);
    std::string value = def;
    if (FindValue(key, ValueType::String)) {
        const unsigned char* text = sqlite3_column_text(get_, 0);
        int size = sqlite3_column_bytes(get_, 0);
        value.assign(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(size));
    }
    sqlite3_reset(get_);
    return value;
}

bool PersistentStore::WriteValue(const std::string& key, ValueType type, sqlite3_stmt* bound) {
    sqlite3_bind_text(bound, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(bound, 2, static_cast<int>(type));
    int rc = sqlite3_step(bound);
    sqlite3_reset(bound);
    sqlite3_clear_bindings(bound);
    if (rc == SQLITE_DONE) return true;
    ReportError("writing", key, rc);
    return false;
}

bool PersistentStore::SetInt(const std::string& key, int value) {
    std::lock_guard lock(mutex_);
    sqlite3_reset(set_);
    sqlite3_bind_int(set_, 3, value);
    return WriteValue(key, ValueType::Int, set_);
}

bool PersistentStore::SetFloat(const std::string& key, float value) {
    std::lock_guard lock(mutex_);
    sqlite3_reset(set_);
    sqlite3_bind_double(set_, 3, static_cast<double>(value));
    return WriteValue(key, ValueType::Float, set_);
}

bool PersistentStore::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    sqlite3_reset(set_);
    sqlite3_bind_text(set_, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return WriteValue(key, ValueType::String, set_);
}

bool PersistentStore::HasKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    sqlite3_reset(has_);
    sqlite3_bind_text(has_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(has_);
    sqlite3_reset(has_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReportError("reading", key, rc);
    return rc == SQLITE_ROW;
}

bool PersistentStore::RunSimple(sqlite3_stmt* stmt, const std::string& key, const char* what) {
    sqlite3_reset(stmt);
    if (sqlite3_bind_parameter_count(stmt) > 0)
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE) return true;
    ReportError(what, key, rc);
    return false;
}

bool PersistentStore::DeleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    return RunSimple(delete_, key, "deleting");
}

bool PersistentStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    return RunSimple(deleteAll_, std::string(), "deleting every key");
}

bool PersistentStore::Save() {
    std::lock_guard lock(mutex_);
    int logFrames = 0;
    int checkpointed = 0;
    // A passive checkpoint syncs the log first and never waits; pages a reader in another process
    // still needs stay in the log, already committed. Without WAL this is a no-op returning OK.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &checkpointed);
    if (rc == SQLITE_OK) return true;
    ReportError("saving", std::string(), rc);
    return false;
}

void Prefs::Attach(PersistentStore* store) {
    g_attached.store(store);
}

PersistentStore* Prefs::Attached() {
    return g_attached.load();
}

namespace {

PersistentStore* StoreForWrite(const char* what, const std::string& key) {
    PersistentStore* store = g_attached.load();
    if (!store) {
        std::string text = std::string("Prefs: no persistent store attached; ") + what;
        if (!key.empty()) text += " '" + key + "'";
        Log::Warning(text + " dropped");
    }
    return store;
}

}  // namespace

int Prefs::GetInt(const std::string& key, int def) {
    PersistentStore* store = g_attached.load();
    return store ? store->GetInt(key, def) : def;
}

float Prefs::GetFloat(const std::string& key, float def) {
    PersistentStore* store = g_attached.load();
    return store ? store->GetFloat(key, def) : def;
}

std::string Prefs::GetString(const std::string& key, const std::string& def) {
    PersistentStore* store = g_attached.load();
    return store ? store->GetString(key, def) : def;
}

void Prefs::SetInt(const std::string& key, int value) {
    if (PersistentStore* store = StoreForWrite("write of", key)) store->SetInt(key, value);
}

void Prefs::SetFloat(const std::string& key, float value) {
    if (PersistentStore* store = StoreForWrite("write of", key)) store->SetFloat(key, value);
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    if (PersistentStore* store = StoreForWrite("write of", key)) store->SetString(key, value);
}

bool Prefs::HasKey(const std::string& key) {
    PersistentStore* store = g_attached.load();
    return store && store->HasKey(key);
}

void Prefs::DeleteKey(const std::string& key) {
    if (PersistentStore* store = StoreForWrite("delete of", key)) store->DeleteKey(key);
}

void Prefs::DeleteAll() {
    if (PersistentStore* store = StoreForWrite("delete of every key", std::string())) store->DeleteAll();
}

void Prefs::Save() {
    if (PersistentStore* store = StoreForWrite("save", std::string())) store->Save();
}

}  // namespace kezo::platform
