/*
 * Keeps text values by key in one SQLite table. Reads and writes take the mutex, open the
 * connection if it is not open, and run a single prepared statement. Failure is told through the
 * result: a Failed value, false or nullopt. A failed open leaves db_ null, which is what makes the
 * next call try again.
 */
#include "sqlite_storage.h"

#include <sqlite3.h>

#include <cstdlib>
#include <system_error>

namespace qelvo::state {

namespace {

// Owns a prepared statement for one scope. A failed prepare leaves the pointer null; bind then
// returns false and finalizing null does nothing, so callers need to check only bind.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
    // unchanged until the statement has run. Parameter indexes start at 1.
    bool bind(int index, const std::string& text) {
        return stmt && sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                         SQLITE_STATIC) == SQLITE_OK;
    }
};

}  // namespace

std::filesystem::path defaultStoragePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is treated as unset. If HOME is missing or empty too, the path
    // starts at the current directory: ./.local/share/qelvo/storage.sqlite3.
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
    }
    return base / "qelvo" / "storage.sqlite3";
}

void makePrivateFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    // A bare file name has an empty parent, which needs no folder. A folder that already exists
    // keeps its permissions. Errors are not reported here; a folder that could not be made shows
    // up when the file in it fails to open.
    if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
}

SqliteKeyValueStorage::SqliteKeyValueStorage(const std::filesystem::path& file,
                                             std::chrono::milliseconds busyWait)
    : file_(file), busyWait_(busyWait) {
    // SQLite creates the file but not its folder, so the folder has to come first.
    makePrivateFolder(file.parent_path());
    std::lock_guard lock(mutex_);
    open();
}

// Statements live only within a call, so none is left to make the close fail as busy. Closing a
// null handle does nothing.
SqliteKeyValueStorage::~SqliteKeyValueStorage() { sqlite3_close(db_); }

std::string SqliteKeyValueStorage::open() {
    if (db_) return {};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It holds the message, which is
        // copied before the close frees it, and is null only when memory ran out.
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return "cannot open " + file_.string() + ": " + why;
    }
    // Another process (the command-line tool) may write now and then: wait
    // for it rather than fail. NORMAL sync under WAL keeps every commit whole
    // across a crash of the program; only a power loss may drop the newest.
    sqlite3_busy_timeout(db, static_cast<int>(busyWait_.count()));
    // The state is one value of megabytes rewritten on every change: large
    // pages cut the pages written per save from hundreds to tens (the size
    // only takes effect on a new file), and the log is checkpointed and
    // trimmed at a few megabytes.
    const char* setup =
        "PRAGMA page_size=65536;"
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "PRAGMA wal_autocheckpoint=256;"
        "PRAGMA journal_size_limit=33554432;"
        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);";
    // SQLite reads the file's content only at this point, so a file that is not a database fails
    // here and not in the open above. The page size comes before the switch to WAL, after which it
    // can no longer be changed.
    if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return "cannot open " + file_.string() + ": " + why;
    }
    // Set only after the setup succeeded, so a non-null db_ means that the table exists.
    db_ = db;
    return {};
}

platform::StoredValue SqliteKeyValueStorage::lookup(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (std::string why = open(); !why.empty()) return {platform::StoredValue::Kind::Failed, {}, why};
    Statement s(db_, "SELECT value FROM kv WHERE key = ?1");
    // A statement that could not be prepared ends here as well, with its own message.
    if (!s.bind(1, key)) return {platform::StoredValue::Kind::Failed, {}, sqlite3_errmsg(db_)};
    int step = sqlite3_step(s.stmt);
    if (step == SQLITE_DONE) return {platform::StoredValue::Kind::Absent, {}, {}};
    if (step != SQLITE_ROW) return {platform::StoredValue::Kind::Failed, {}, sqlite3_errmsg(db_)};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
    // The text belongs to the statement and is gone once that is finalized, so it is copied out
    // with its byte length.
    return {platform::StoredValue::Kind::Found,
            std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0))),
            {}};
}

std::optional<std::vector<std::string>> SqliteKeyValueStorage::keysWithPrefix(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    if (!open().empty()) return std::nullopt;
    // substr rather than LIKE: the prefix may hold the pattern characters.
    Statement s(db_, "SELECT key FROM kv WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key");
    // The prefix is compared literally: "a%" finds "a%1" but not "ab1". An empty prefix matches
    // every key.
    if (!s.bind(1, prefix)) return std::nullopt;
    std::vector<std::string> keys;
    int step;
    while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        keys.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)));
    }
    // The loop also stops on an error. The keys read so far are then dropped, so that a partial
    // list is not taken for the whole.
    if (step != SQLITE_DONE) return std::nullopt;
    return keys;
}

bool SqliteKeyValueStorage::write(const std::string& key, const std::string& value) {
    return run(
        "INSERT INTO kv (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        key, &value);
}

// Removing an absent key succeeds too: the statement completes without touching a row.
bool SqliteKeyValueStorage::remove(const std::string& key) {
    return run("DELETE FROM kv WHERE key = ?1", key, nullptr);
}

// A null value marks a statement with the key as its only parameter. No transaction is opened
// here, so a completed step has already committed the write.
bool SqliteKeyValueStorage::run(const char* sql, const std::string& key, const std::string* value) {
    std::lock_guard lock(mutex_);
    if (!open().empty()) return false;
    Statement s(db_, sql);
    if (!s.bind(1, key) || (value && !s.bind(2, *value))) return false;
    return sqlite3_step(s.stmt) == SQLITE_DONE;
}

}  // namespace qelvo::state
