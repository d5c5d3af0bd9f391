#include "migrations.h"

#include <string>
#include <vector>

namespace qelvo::server {

namespace {

// Each step runs once, in order; a step is never edited once released.
std::vector<std::string> steps(Dialect dialect) {
    const std::string serial =
        dialect == Dialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY";
    return {
        "CREATE TABLE users ("
        " id TEXT PRIMARY KEY,"
        " username TEXT NOT NULL,"
        " username_key TEXT NOT NULL UNIQUE,"
        " display_name TEXT NOT NULL,"
        " password_hash TEXT NOT NULL,"
        " is_admin INTEGER NOT NULL DEFAULT 0 CHECK (is_admin IN (0, 1)),"
        " perms INTEGER NOT NULL DEFAULT 0,"
        " created_at BIGINT NOT NULL,"
        " seq BIGINT NOT NULL)",
        "CREATE TABLE teams ("
        " id TEXT PRIMARY KEY,"
        " name TEXT NOT NULL,"
        " name_key TEXT NOT NULL UNIQUE,"
        " owner_id TEXT NOT NULL,"
        " created_at BIGINT NOT NULL,"
        " seq BIGINT NOT NULL)",
        "CREATE TABLE memberships ("
        " team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,"
        " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
        " role TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'member')),"
        " seq BIGINT NOT NULL,"
        " PRIMARY KEY (team_id, user_id))",
        "CREATE INDEX memberships_by_user ON memberships(user_id)",
        "CREATE TABLE tokens ("
        " digest TEXT PRIMARY KEY,"
        " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
        " created_at BIGINT NOT NULL,"
        " expires_at BIGINT NOT NULL)",
        "CREATE INDEX tokens_by_user ON tokens(user_id)",
        "CREATE TABLE audit_log ("
        " id " +
            serial +
            ","
            " at BIGINT NOT NULL,"
            " actor_id TEXT NOT NULL,"
            " action TEXT NOT NULL,"
            " target TEXT NOT NULL,"
            " detail TEXT NOT NULL)",
        // A team's shared records. `fields` is the record's wire form as a
        // JSON object, `field_revs` the revision and writer of each field's
        // last change ({field: {"rev": R, "by": USER}}); a deleted record
        // keeps its row, marked, so that the change feed can tell.
        "CREATE TABLE team_records ("
        " team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,"
        " kind TEXT NOT NULL,"
        " id TEXT NOT NULL,"
        " fields TEXT NOT NULL,"
        " field_revs TEXT NOT NULL,"
        " deleted INTEGER NOT NULL DEFAULT 0 CHECK (deleted IN (0, 1)),"
        " writer TEXT NOT NULL,"
        " at BIGINT NOT NULL,"
        " rev BIGINT NOT NULL,"
        " PRIMARY KEY (team_id, kind, id))",
        "CREATE INDEX team_records_by_rev ON team_records(team_id, rev)",
        // The team's last revision: every commit of its records takes the next.
        "ALTER TABLE teams ADD COLUMN records_rev BIGINT NOT NULL DEFAULT 0",
        // The ops applied, so that a client sending one again is told instead
        // of applying it twice.
        "CREATE TABLE applied_ops ("
        " team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,"
        " user_id TEXT NOT NULL,"
        " client TEXT NOT NULL,"
        " op BIGINT NOT NULL,"
        " rev BIGINT NOT NULL,"
        " PRIMARY KEY (team_id, user_id, client, op))",
    };
}

}  // namespace

void migrate(Connection& conn, Dialect dialect) {
    Transaction tx(conn, Transaction::Kind::Write);
    conn.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    const auto rows = conn.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    const auto done = sqlInt(rows.at(0).at(0));
    const auto all = steps(dialect);
    for (size_t i = static_cast<size_t>(done); i < all.size(); ++i) {
        conn.exec(all[i]);
        conn.exec("INSERT INTO schema_migrations (version) VALUES ($1)", {static_cast<std::int64_t>(i + 1)});
    }
    tx.commit();
}

}  // namespace qelvo::server
