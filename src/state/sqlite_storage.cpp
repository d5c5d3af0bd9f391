#include "sqlite_storage.h"

#include <sqlite3.h>

#include <cstdlib>
#include <system_error>

namespace qelvo::state {

namespace {

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool bind(int index, const std::string& text) {
        return stmt && sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                         SQLITE_STATIC) == SQLITE_OK;
    }
};

}  // namespace

std::filesystem::path defaultStoragePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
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
    if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
}

SqliteKeyValueStorage::SqliteKeyValueStorage(const std::filesystem::path& file) {
    makePrivateFolder(file.parent_path());
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Another process (the command-line tool) may write now and then: wait
    // for it rather than fail. NORMAL sync under WAL keeps every commit whole
    // across a crash of the program; only a power loss may drop the newest.
    sqlite3_busy_timeout(db_, 5000);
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
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

SqliteKeyValueStorage::~SqliteKeyValueStorage() { sqlite3_close(db_); }

std::optional<std::string> SqliteKeyValueStorage::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!db_) return std::nullopt;
    Statement s(db_, "SELECT value FROM kv WHERE key = ?1");
    if (!s.bind(1, key) || sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)));
}

bool SqliteKeyValueStorage::write(const std::string& key, const std::string& value) {
    return run(
        "INSERT INTO kv (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        key, &value);
}

bool SqliteKeyValueStorage::remove(const std::string& key) {
    return run("DELETE FROM kv WHERE key = ?1", key, nullptr);
}

bool SqliteKeyValueStorage::run(const char* sql, const std::string& key, const std::string* value) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    Statement s(db_, sql);
    if (!s.bind(1, key) || (value && !s.bind(2, *value))) return false;
    return sqlite3_step(s.stmt) == SQLITE_DONE;
}

}  // namespace qelvo::state
