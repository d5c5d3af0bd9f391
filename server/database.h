#pragma once
// The storage engine under the repository: SQLite or PostgreSQL. SQL text is
// shared; parameters are written $1, $2 ... in both. Connections come from a
// pool, one per request at a time, and go back when the lease ends.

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

    Lease acquire();

protected:
    virtual std::unique_ptr<Connection> openConnection() = 0;

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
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
std::unique_ptr<Database> openSqliteDatabase(const std::string& path);
// A libpq connection string.
std::unique_ptr<Database> openPostgresDatabase(const std::string& connectionString);

}  // namespace qelvo::server
