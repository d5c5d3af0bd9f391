/*
 * Runs the server's SQL on PostgreSQL through libpqxx. query() and exec() both go through run(),
 * which prepares a statement the first time its connection meets it and uses the open transaction
 * if there is one. Writers queue on one advisory lock taken in beginWrite(), and a unique
 * violation leaves here as UniqueViolation, so that callers need not know the driver.
 */
#include "database.h"

#include <pqxx/pqxx>

#include <unordered_map>

namespace qelvo::server {

namespace {

// Any number: every write transaction of every instance takes this lock.
constexpr long long writeLockKey = 0x51E1F0;

// PostgreSQL's own type numbers for its integer types, by which convert() picks the columns to
// return as numbers.
constexpr pqxx::oid int2Oid = 21, int4Oid = 23, int8Oid = 20;

// Runs `f`, turning the driver's constraint error into ours.
template <typename F>
auto guarded(F&& f) {
    // Other driver errors pass through unchanged.
    try {
        return f();
    } catch (const pqxx::unique_violation& e) {
        throw UniqueViolation(e.what());
    }
}

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const std::string& connectionString) : conn_(connectionString) {}

    SqlRows query(std::string_view sql, const SqlParams& params) override {
        return convert(run(sql, params));
    }

    std::int64_t exec(std::string_view sql, const SqlParams& params) override {
        return static_cast<std::int64_t>(run(sql, params).affected_rows());
    }

    // Waits here until the current writer has ended. The lock belongs to the transaction, so
    // PostgreSQL releases it at commit or rollback and no unlock is needed.
    void beginWrite() override {
        tx_ = std::make_unique<pqxx::work>(conn_);
        guarded([&] { tx_->exec("SELECT pg_advisory_xact_lock(" + std::to_string(writeLockKey) + ")"); });
    }
    void beginRead() override { tx_ = std::make_unique<pqxx::work>(conn_); }
    void commit() override {
        // Moved out first, so that tx_ is empty even when the commit throws: a later rollback()
        // then does nothing and later statements do not land in a finished transaction.
        auto tx = std::move(tx_);
        guarded([&] { tx->commit(); });
    }
    void rollback() override {
        if (tx_) {
            auto tx = std::move(tx_);
            tx->abort();
        }
    }
    // Tells what the driver knows of the link without asking the server.
    bool healthy() const override { return conn_.is_open(); }

private:
    // Statements are cached by their exact text and kept as long as the connection, so values
    // belong in `params`: SQL with values pasted in would add a statement for each new value.
    pqxx::result run(std::string_view sql, const SqlParams& params) {
        std::string key(sql);
        auto it = prepared_.find(key);
        if (it == prepared_.end()) {
            // Entries are not removed, so the size gives a fresh name: q0, then q1. The entry is
            // added after prepare() has returned, so a statement that failed is not taken for a
            // prepared one.
            std::string name = "q" + std::to_string(prepared_.size());
            conn_.prepare(name, key);
            it = prepared_.emplace(std::move(key), std::move(name)).first;
        }
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const SqlValue& value : params) {
            if (std::holds_alternative<std::nullptr_t>(value))
                throw std::logic_error("NULL parameters are not used");
            // Parameters go as text; the server converts them to the types the statement expects.
            texts.push_back(sqlText(value));
        }
        return guarded([&] {
            if (tx_) return tx_->exec_prepared(it->second, pqxx::prepare::make_dynamic_params(texts));
            // Outside a transaction the statement stands alone and takes effect at once.
            pqxx::nontransaction once(conn_);
            return once.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(texts));
        });
    }

    static SqlRows convert(const pqxx::result& result) {
        SqlRows rows;
        rows.reserve(result.size());
        const auto columns = result.columns();
        for (const auto& r : result) {
            SqlRow row;
            row.reserve(static_cast<size_t>(columns));
            for (pqxx::row::size_type i = 0; i < columns; ++i) {
                const pqxx::field f = r[i];
                if (f.is_null()) {
                    row.emplace_back(nullptr);
                    continue;
                }
                const auto type = f.type();
                // Other types stay in PostgreSQL's text form: COUNT(*) is a bigint and arrives as
                // a number, but SUM over a BIGINT column is a numeric and arrives as text.
                if (type == int2Oid || type == int4Oid || type == int8Oid)
                    row.emplace_back(f.as<std::int64_t>());
                else
                    row.emplace_back(std::string(f.c_str(), f.size()));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    pqxx::connection conn_;
    // Declared after conn_ so that it is destroyed first: a transaction must not outlive its
    // connection.
    std::unique_ptr<pqxx::work> tx_;
    std::unordered_map<std::string, std::string> prepared_;
};

class PostgresDatabase final : public Database {
public:
    PostgresDatabase(std::string connectionString, int poolSize)
        : Database(poolSize), connectionString_(std::move(connectionString)) {
        // Called in this body because a virtual call reaches this class's openConnection(), and
        // connectionString_ is set, only once the base constructor is done.
        try {
            fill();
        } catch (const pqxx::failure& e) {
            throw std::runtime_error(std::string("cannot connect to PostgreSQL: ") + e.what());
        }
    }
    Dialect dialect() const override { return Dialect::Postgres; }

protected:
    std::unique_ptr<Connection> openConnection() override {
        return std::make_unique<PostgresConnection>(connectionString_);
    }

private:
    std::string connectionString_;
};

}  // namespace

std::unique_ptr<Database> openPostgresDatabase(const std::string& connectionString, int poolSize) {
    return std::make_unique<PostgresDatabase>(connectionString, poolSize);
}

}  // namespace qelvo::server
