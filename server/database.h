#pragma once
// The storage engine under the repository: SQLite or PostgreSQL. SQL text is
// shared; parameters are written $1, $2 ... in both. Connections come from a
// bounded pool, one per request at a time, and go back when the lease ends; a
// request finding none free waits for one rather than opening more.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qelvo::server {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;
using SqlRows = std::vector<SqlRow>;
using SqlParams = std::vector<SqlValue>;

std::int64_t sqlInt(const SqlValue& value);
std::string sqlText(const SqlValue& value);

// No connection came free in time: the database is overloaded or stuck.
struct DatabaseBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A UNIQUE or PRIMARY KEY constraint refused a write.
struct UniqueViolation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

class Connection {
public:
    virtual ~Connection() = default;
    virtual SqlRows query(std::string_view sql, const SqlParams& params = {}) = 0;
    // Returns the number of rows changed.
    virtual std::int64_t exec(std::string_view sql, const SqlParams& params = {}) = 0;
    // A write transaction holds the database-wide write lock until it ends, so
    // checks made inside it (last administrator, membership) stay true until
    // commit, across every server instance that shares the database.
    virtual void beginWrite() = 0;
    virtual void beginRead() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // False once the connection is broken; the pool then drops it.
    virtual bool healthy() const = 0;
};

class Database {
public:
    explicit Database(int poolSize) : poolSize_(poolSize) {}
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;

    class Lease {
    public:
        Lease(Database& db, std::unique_ptr<Connection> conn) : db_(&db), conn_(std::move(conn)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Connection* operator->() const { return conn_.get(); }
        Connection& operator*() const { return *conn_; }

    private:
        Database* db_;
        std::unique_ptr<Connection> conn_;
    };

    // Waits up to `patience` for a free connection, then throws DatabaseBusy.
    Lease acquire(std::chrono::milliseconds patience = std::chrono::seconds(10));

protected:
    virtual std::unique_ptr<Connection> openConnection() = 0;
    // Opens the whole pool; called once by the opening functions below, so
    // that an unreachable database is refused at start, not on a request.
    void fill();

private:
    void release(std::unique_ptr<Connection> conn);

    const int poolSize_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;  // idle and leased
};

// Rolls back unless committed; the guard every multi-statement change uses.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(Connection& conn, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& conn_;
    bool open_ = true;
};

// WAL mode, foreign keys on; the file is created when missing.
std::unique_ptr<Database> openSqliteDatabase(const std::string& path, int poolSize);
// A libpq connection string.
std::unique_ptr<Database> openPostgresDatabase(const std::string& connectionString, int poolSize);

}  // namespace qelvo::server
