/*
 * Runs the server's SQL on an SQLite file behind the Connection and Database interfaces. Each
 * statement goes through the same three steps: prepare finds or compiles it and binds the values,
 * the caller steps through its rows, and finish resets it and reports an error. Compiled
 * statements stay with their connection until it is destroyed. Errors leave as exceptions, with a
 * broken uniqueness rule told apart from the rest.
 */
#include "database.h"

#include <sqlite3.h>

#include <unordered_map>

namespace qelvo::server {

namespace {

// The plain result code is the same for every kind of constraint; only the extended code shows
// that a unique index or a primary key was hit. Without a handle `rc` is all there is to go by.
[[noreturn]] void fail(sqlite3* db, int rc) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw UniqueViolation(message);
    throw std::runtime_error("SQLite: " + message);
}

// One open database file with its compiled statements. SQLITE_OPEN_NOMUTEX turns off SQLite's own
// locking of the handle, so two threads must not use one connection at the same time.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int rc = sqlite3_open_v2(
            path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle that holds the message and must be
            // closed. The text is copied first, and the closing is done here because no destructor
            // runs when a constructor throws.
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
        // A statement that finds the file locked retries for up to 10 seconds before it fails as
        // busy.
        sqlite3_busy_timeout(db_, 10000);
        // WAL lets readers go on while one connection writes. The statement answers with a row,
        // which exec steps over.
        exec("PRAGMA journal_mode=WAL", {});
        // FULL: a commit is on disk before its answer goes out, so an
        // acknowledged change survives a power cut, not only a crash.
        exec("PRAGMA synchronous=FULL", {});
        // SQLite keeps this setting per connection, so each new one has to turn it on.
        exec("PRAGMA foreign_keys=ON", {});
    }

    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a handle that still has some.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    SqlRows query(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* stmt = prepare(sql, params);
        SqlRows rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            SqlRow row;
            row.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_NULL:
                        row.emplace_back(nullptr);
                        break;
                    case SQLITE_INTEGER:
                        row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
                        break;
                    default: {
                        // Every type other than null and integer is read as text.
                        // sqlite3_column_text comes before sqlite3_column_bytes because it may
                        // convert the value, and the length must be that of the converted text.
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                        row.emplace_back(
                            std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i))));
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        finish(stmt, rc);
        return rows;
    }

    std::int64_t exec(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* stmt = prepare(sql, params);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        finish(stmt, rc);
        // SQLite keeps this count from the last INSERT, UPDATE or DELETE, so after other
        // statements the result says nothing about them.
        return sqlite3_changes(db_);
    }

    // IMMEDIATE takes the file's write lock at once, so two writers never
    // both read and then both write.
    void beginWrite() override { exec("BEGIN IMMEDIATE", {}); }
    // A plain BEGIN takes no lock yet; the snapshot is fixed by the first read that follows.
    void beginRead() override { exec("BEGIN", {}); }
    void commit() override { exec("COMMIT", {}); }
    void rollback() override {
        // Some errors make SQLite roll back by itself. Autocommit is then on again, and a second
        // ROLLBACK would fail.
        if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK", {});
    }
    // The file is opened within this process, so there is no link to a server that could drop.
    bool healthy() const override { return true; }

private:
    // Returns a statement ready to step, which the caller must pass to finish. The SQL text is the
    // key, so each different text is compiled once per connection and kept.
    sqlite3_stmt* prepare(std::string_view sql, const SqlParams& params) {
        auto it = statements_.find(std::string(sql));
        if (it == statements_.end()) {
            sqlite3_stmt* stmt = nullptr;
            const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) fail(db_, rc);
            it = statements_.emplace(std::string(sql), stmt).first;
        }
        sqlite3_stmt* stmt = it->second;
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite treats "$1" as a name, not a position, so the index has to be looked up:
            // params[0] goes to "$1", wherever and however often it appears.
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            // A value the SQL does not mention is passed over.
            if (index == 0) continue;
            // Text is bound with SQLITE_TRANSIENT, which makes SQLite take a copy, so the binding
            // does not depend on how long `params` lives.
            const SqlValue& value = params[i];
            int rc;
            if (const auto* n = std::get_if<std::int64_t>(&value))
                rc = sqlite3_bind_int64(stmt, index, *n);
            else if (const auto* s = std::get_if<std::string>(&value))
                rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(stmt, index);
            if (rc != SQLITE_OK) {
                sqlite3_reset(stmt);
                fail(db_, rc);
            }
        }
        return stmt;
    }

    // Resets before looking at `rc`, so that a failed statement can be used again too; the handle
    // still holds the error for fail. Clearing the bindings leaves no old value behind for the
    // next use.
    void finish(sqlite3_stmt* stmt, int rc) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) fail(db_, rc);
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteDatabase final : public Database {
public:
    // fill() is called here and not by the base constructor because openConnection() is virtual
    // and reads `path_`: neither is ready until this point.
    SqliteDatabase(std::string path, int poolSize) : Database(poolSize), path_(std::move(path)) { fill(); }
    Dialect dialect() const override { return Dialect::Sqlite; }

protected:
    std::unique_ptr<Connection> openConnection() override {
        return std::make_unique<SqliteConnection>(path_);
    }

private:
    std::string path_;
};

}  // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, int poolSize) {
    return std::make_unique<SqliteDatabase>(path, poolSize);
}

}  // namespace qelvo::server
