#include "database.h"

namespace qelvo::server {

std::int64_t sqlInt(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* s = std::get_if<std::string>(&value)) return std::stoll(*s);
    return 0;
}

std::string sqlText(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    return {};
}

Database::Lease::~Lease() {
    if (conn_) db_->release(std::move(conn_));
}

// A broken connection is dropped, which lets the next lease open a new one.
void Database::release(std::unique_ptr<Connection> conn) {
    {
        std::lock_guard lock(mutex_);
        if (conn->healthy())
            idle_.push_back(std::move(conn));
        else
            --open_;
    }
    freed_.notify_one();
    conn.reset();  // a broken one closes outside the lock
}

Database::Lease Database::acquire(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, patience, [&] { return !idle_.empty() || open_ < poolSize_; }))
        throw DatabaseBusy("no database connection came free within " + std::to_string(patience.count()) +
                           " ms");
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(conn));
    }
    ++open_;  // reserved before opening, so that the bound holds while it opens
    lock.unlock();
    try {
        return Lease(*this, openConnection());
    } catch (...) {
        lock.lock();
        --open_;
        lock.unlock();
        freed_.notify_one();
        throw;
    }
}

void Database::fill() {
    std::vector<Lease> leases;
    for (int i = 0; i < poolSize_; ++i) leases.push_back(acquire());
}

Transaction::Transaction(Connection& conn, Kind kind) : conn_(conn) {
    if (kind == Kind::Write)
        conn_.beginWrite();
    else
        conn_.beginRead();
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        conn_.rollback();
    } catch (...) {
        // The connection is already broken; the pool drops it.
    }
}

void Transaction::commit() {
    conn_.commit();
    open_ = false;
}

}  // namespace qelvo::server
