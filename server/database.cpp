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
    if (!conn_ || !conn_->healthy()) return;
    std::lock_guard lock(db_->mutex_);
    db_->idle_.push_back(std::move(conn_));
}

Database::Lease Database::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    return Lease(*this, openConnection());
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
