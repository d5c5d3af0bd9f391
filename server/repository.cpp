/*
 * Each public method acquires its own connection from the database, runs its SQL and maps rows to
 * the record types. Methods that check before they change something do both inside one write
 * transaction: a failed check returns its Outcome early, and commit is reached on the success path
 * alone. The helpers in the unnamed namespace take the caller's connection, so their reads and
 * inserts belong to whatever transaction that caller has open. Names are compared through nameKey
 * values kept beside the displayed text, and listings are ordered by the seq columns.
 */
#include "repository.h"

#include "migrations.h"
#include "security.h"
#include "validation.h"

#include <unordered_map>

namespace qelvo::server {

namespace {

using Kind = Transaction::Kind;

// The order matters: userFromRow reads these columns by position, and each query that uses them
// must give the users table the alias u.
constexpr std::string_view userColumns = "u.id, u.username, u.display_name, u.is_admin, u.perms";

// Leaves teams empty; loadTeamRoles or the second query in users() fills them in.
UserRecord userFromRow(const SqlRow& row) {
    UserRecord user;
    user.id = sqlText(row[0]);
    user.username = sqlText(row[1]);
    user.displayName = sqlText(row[2]);
    user.isAdmin = sqlInt(row[3]) != 0;
    // Bits outside allModules are dropped on reading, so a stored value with extra bits cannot
    // show up as a right.
    user.perms = static_cast<std::uint32_t>(sqlInt(row[4])) & allModules;
    return user;
}

// Appends to user.teams, so it expects a record fresh from userFromRow. The join to teams is there
// for t.seq, which gives team creation order rather than the order of joining.
void loadTeamRoles(Connection& conn, UserRecord& user) {
    const auto rows = conn.query(
        "SELECT m.team_id, m.role FROM memberships m JOIN teams t ON t.id = m.team_id"
        " WHERE m.user_id = $1 ORDER BY t.seq",
        {user.id});
    for (const auto& row : rows) user.teams.push_back({sqlText(row[0]), sqlText(row[1])});
}

// Returns nullopt for an unknown id, and queries the roles only once the account row has been
// found.
std::optional<UserRecord> loadUser(Connection& conn, const std::string& id) {
    const auto rows =
        conn.query("SELECT " + std::string(userColumns) + " FROM users u WHERE u.id = $1", {id});
    if (rows.empty()) return std::nullopt;
    auto user = userFromRow(rows[0]);
    loadTeamRoles(conn, user);
    return user;
}

// Yields 1 for an empty table and otherwise the highest seq plus one, so 7 is followed by 8. Call
// it inside a write transaction, as the insert helpers' callers do: two writers reading the same
// maximum would get the same number. Deleting the row with the highest seq frees that number for
// reuse, which still keeps the remaining rows in order.
std::int64_t nextSeq(Connection& conn, std::string_view table) {
    return sqlInt(conn.query("SELECT COALESCE(MAX(seq), 0) + 1 FROM " + std::string(table)).at(0).at(0));
}

// Must be read in the same write transaction as the change it guards. Otherwise two requests could
// each count 2 administrators, each remove one, and leave none.
std::int64_t adminCount(Connection& conn) {
    return sqlInt(conn.query("SELECT COUNT(*) FROM users WHERE is_admin = 1").at(0).at(0));
}

// The key must already have gone through nameKey, since it is compared with the stored key column.
// Table and column are spliced into the SQL text and so have to be constants from the code, while
// key and exceptId are bound as parameters. exceptId leaves out one row, which lets a team be
// renamed to a name with the same key as its present one.
bool isUniqueTaken(Connection& conn, std::string_view table, std::string_view column, const std::string& key,
                   const std::string& exceptId = {}) {
    return !conn.query("SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(column) +
                           " = $1 AND id <> $2",
                       {key, exceptId})
                .empty();
}

// Stores the username as given for display and its nameKey for lookups and uniqueness. is_admin is
// written as 1 or 0 because adminCount looks for exactly 1.
void insertUser(Connection& conn, const std::string& id, const NewAccount& account, bool isAdmin,
                std::uint32_t perms, std::int64_t now) {
    conn.exec(
        "INSERT INTO users (id, username, username_key, display_name, password_hash, is_admin, perms,"
        " created_at, seq) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
        {id, account.username, nameKey(account.username), account.displayName, account.passwordHash,
         std::int64_t{isAdmin ? 1 : 0}, std::int64_t{perms}, now, nextSeq(conn, "users")});
}

void insertTeam(Connection& conn, const std::string& id, const std::string& name, const std::string& ownerId,
                std::int64_t now) {
    conn.exec(
        "INSERT INTO teams (id, name, name_key, owner_id, created_at, seq) VALUES ($1, $2, $3, $4, $5, $6)",
        {id, name, nameKey(name), ownerId, now, nextSeq(conn, "teams")});
}

// Does not check for an existing membership; addMember does that beforehand, and the other callers
// have just created the user or the team.
void insertMembership(Connection& conn, const std::string& teamId, const std::string& userId,
                      std::string_view role) {
    conn.exec("INSERT INTO memberships (team_id, user_id, role, seq) VALUES ($1, $2, $3, $4)",
              {teamId, userId, std::string(role), nextSeq(conn, "memberships")});
}

bool teamExists(Connection& conn, const std::string& teamId) {
    return !conn.query("SELECT 1 FROM teams WHERE id = $1", {teamId}).empty();
}

// An empty result means that there is no membership, and callers test for just that, so a
// membership must not be stored with an empty role.
std::string roleOf(Connection& conn, const std::string& teamId, const std::string& userId) {
    const auto rows =
        conn.query("SELECT role FROM memberships WHERE team_id = $1 AND user_id = $2", {teamId, userId});
    return rows.empty() ? std::string() : sqlText(rows[0][0]);
}

// Creates a team owned by `ownerId`, who gains every module right, with its first records.
void foundTeam(Connection& conn, const std::string& teamId, const std::string& name,
               const std::string& ownerId, std::int64_t now) {
    // The team row goes in before the records and the membership that carry its id.
    insertTeam(conn, teamId, name, ownerId, now);
    insertRecords(conn, teamId, newTeamRecords(teamId, now), now);
    insertMembership(conn, teamId, ownerId, roleOwner);
    // Matches nothing if the owner has no users row yet, so registerAccount inserts the account
    // first and createTeam checks that it exists.
    conn.exec("UPDATE users SET perms = $2 WHERE id = $1", {ownerId, std::int64_t{allModules}});
}

}  // namespace

// Migrating here means that the tables are up to date before any other method can run.
Repository::Repository(std::unique_ptr<Database> db) : db_(std::move(db)) {
    auto conn = db_->acquire();
    migrate(*conn, db_->dialect());
}

bool Repository::hasAccounts() {
    auto conn = db_->acquire();
    return !conn->query("SELECT 1 FROM users LIMIT 1").empty();
}

bool Repository::bootstrap(const std::string& adminPasswordHash, std::int64_t now) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    // The count is taken inside the write transaction, so when two instances start together on an
    // empty database the second sees the first one's account and returns false.
    if (sqlInt(conn->query("SELECT COUNT(*) FROM users").at(0).at(0)) > 0) return false;
    // The account gets the fixed id "admin", which the team and membership inserts below refer to.
    // Its perms can stay 0 because applyChanges gives an administrator every module regardless of
    // them.
    insertUser(*conn, "admin", {"admin", "管理员", adminPasswordHash}, true, 0, now);
    // A team already stored under the built-in id is kept as it is, with its owner, members and
    // records.
    if (!teamExists(*conn, std::string(contract::builtInTeamId))) {
        insertTeam(*conn, std::string(contract::builtInTeamId), std::string(contract::builtInTeamName),
                   "admin", now);
        insertMembership(*conn, std::string(contract::builtInTeamId), "admin", roleOwner);
        insertRecords(*conn, std::string(contract::builtInTeamId), builtInTeamRecords(now), now);
    }
    tx.commit();
    return true;
}

// A token counts while expires_at is greater than now: one expiring at 1000 is accepted at 999 and
// refused at 1000. storeToken deletes with the matching condition, expires_at <= now, so it does
// not remove a token that is still accepted here. Unknown and expired tokens both give nullopt.
std::optional<UserRecord> Repository::userByToken(const std::string& digest, std::int64_t now) {
    auto conn = db_->acquire();
    const auto rows = conn->query("SELECT " + std::string(userColumns) +
                                      " FROM tokens k JOIN users u ON u.id = k.user_id"
                                      " WHERE k.digest = $1 AND k.expires_at > $2",
                                  {digest, now});
    if (rows.empty()) return std::nullopt;
    auto user = userFromRow(rows[0]);
    loadTeamRoles(*conn, user);
    return user;
}

// Expects the nameKey form of the username, not the text as typed.
std::optional<Credentials> Repository::credentials(const std::string& usernameKey) {
    auto conn = db_->acquire();
    const auto rows =
        conn->query("SELECT id, password_hash FROM users WHERE username_key = $1", {usernameKey});
    if (rows.empty()) return std::nullopt;
    return Credentials{sqlText(rows[0][0]), sqlText(rows[0][1])};
}

void Repository::storeToken(const std::string& digest, const std::string& userId, std::int64_t now,
                            std::int64_t expiresAt) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    // Expired tokens of all users are cleared whenever a new one is stored, which keeps the table
    // from filling up without a separate cleanup job.
    conn->exec("DELETE FROM tokens WHERE expires_at <= $1", {now});
    conn->exec("INSERT INTO tokens (digest, user_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
               {digest, userId, now, expiresAt});
    tx.commit();
}

// Revoking a digest that is not stored deletes nothing and is not reported.
void Repository::revokeToken(const std::string& digest) {
    auto conn = db_->acquire();
    conn->exec("DELETE FROM tokens WHERE digest = $1", {digest});
}

void Repository::revokeTokens(const std::string& userId, const std::string& keepDigest) {
    auto conn = db_->acquire();
    conn->exec("DELETE FROM tokens WHERE user_id = $1 AND digest <> $2", {userId, keepDigest});
}

// userId is an output, assigned only after every check has passed; on a refusal it keeps the
// caller's value. A taken username is reported before any problem with the team.
Outcome Repository::registerAccount(const NewAccount& account, const RegistrationTarget& target,
                                    std::int64_t now, std::string& userId) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    if (!conn->query("SELECT 1 FROM users WHERE username_key = $1", {nameKey(account.username)}).empty())
        return Outcome::UsernameTaken;
    // createTeam decides which field of the target counts: teamName must be free when it is set,
    // teamId must exist when it is not. The other field is ignored.
    if (target.createTeam) {
        if (isUniqueTaken(*conn, "teams", "name_key", nameKey(target.teamName)))
            return Outcome::TeamNameTaken;
    } else if (!teamExists(*conn, target.teamId)) {
        return Outcome::NotFound;
    }
    userId = randomId("u");
    // Every new account starts with no module rights. foundTeam below raises them to allModules
    // for someone creating a team, while someone joining one stays at 0.
    insertUser(*conn, userId, account, false, 0, now);
    if (target.createTeam)
        foundTeam(*conn, randomId("t"), target.teamName, userId, now);
    else
        insertMembership(*conn, target.teamId, userId, roleMember);
    tx.commit();
    return Outcome::Ok;
}

std::optional<UserRecord> Repository::user(const std::string& id) {
    auto conn = db_->acquire();
    return loadUser(*conn, id);
}

// Builds the whole list with two queries instead of one role query per account: 200 users take 2
// queries rather than 201.
std::vector<UserRecord> Repository::users() {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Read);
    std::vector<UserRecord> users;
    // Maps a user id to its position in the vector. Positions stay valid while the vector grows,
    // whereas pointers to its elements would not.
    std::unordered_map<std::string, size_t> index;
    for (const auto& row :
         conn->query("SELECT " + std::string(userColumns) + " FROM users u ORDER BY u.seq")) {
        users.push_back(userFromRow(row));
        index.emplace(users.back().id, users.size() - 1);
    }
    for (const auto& row : conn->query("SELECT m.user_id, m.team_id, m.role FROM memberships m"
                                       " JOIN teams t ON t.id = m.team_id ORDER BY t.seq")) {
        // A membership whose user is not in the list is skipped.
        if (auto it = index.find(sqlText(row[0])); it != index.end())
            users[it->second].teams.push_back({sqlText(row[1]), sqlText(row[2])});
    }
    tx.commit();
    return users;
}

// Unset optionals and zero masks leave their columns alone. All changes given are committed
// together, or none if a check refuses.
Outcome Repository::updateUser(const std::string& id, const UserChanges& changes) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    const auto rows = conn->query("SELECT is_admin, perms FROM users WHERE id = $1", {id});
    if (rows.empty()) return Outcome::NotFound;
    const bool wasAdmin = sqlInt(rows[0][0]) != 0;
    // isAdmin is an optional, so comparing it with false holds only when it is set to false, not
    // when it is absent. The count is taken before the change: with 1 administrator the demotion
    // is refused, with 2 it goes through.
    if (changes.isAdmin == false && wasAdmin && adminCount(*conn) <= 1) return Outcome::LastAdmin;
    if (changes.displayName)
        conn->exec("UPDATE users SET display_name = $2 WHERE id = $1", {id, *changes.displayName});
    if (changes.passwordHash)
        conn->exec("UPDATE users SET password_hash = $2 WHERE id = $1", {id, *changes.passwordHash});
    if (changes.isAdmin)
        conn->exec("UPDATE users SET is_admin = $2 WHERE id = $1",
                   {id, std::int64_t{*changes.isAdmin ? 1 : 0}});
    if (changes.permsGranted || changes.permsRevoked) {
        // Grants are applied before revocations, so a bit in both masks ends up cleared. For
        // module bits, stored 001 with 110 granted and 010 revoked becomes 111 and then 101.
        const auto perms = (static_cast<std::uint32_t>(sqlInt(rows[0][1])) | changes.permsGranted) &
                           ~changes.permsRevoked & allModules;
        conn->exec("UPDATE users SET perms = $2 WHERE id = $1", {id, std::int64_t{perms}});
    }
    tx.commit();
    return Outcome::Ok;
}

Outcome Repository::deleteUser(const std::string& id) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    const auto rows = conn->query("SELECT is_admin FROM users WHERE id = $1", {id});
    if (rows.empty()) return Outcome::NotFound;
    if (sqlInt(rows[0][0]) != 0 && adminCount(*conn) <= 1) return Outcome::LastAdmin;
    // Owned teams are handed over before the account row is deleted, all in the same transaction.
    for (const auto& team : conn->query("SELECT id FROM teams WHERE owner_id = $1", {id})) {
        const std::string teamId = sqlText(team[0]);
        // Admins sort before everyone else, and within each group the lowest seq, the earliest to
        // join, wins. With a member at seq 2 and admins at seq 5 and 7, the admin at 5 inherits.
        // The departing owner is excluded because their membership may still be there at this
        // point.
        const auto heir = conn->query(
            "SELECT user_id FROM memberships WHERE team_id = $1 AND user_id <> $2"
            " ORDER BY CASE role WHEN 'admin' THEN 0 ELSE 1 END, seq LIMIT 1",
            {teamId, id});
        const std::string heirId = heir.empty() ? std::string() : sqlText(heir[0][0]);
        // Without an heir the team stays and its owner_id becomes empty. With one, owner_id and
        // the role in memberships change together, since both record who the owner is.
        conn->exec("UPDATE teams SET owner_id = $2 WHERE id = $1", {teamId, heirId});
        if (!heirId.empty())
            conn->exec("UPDATE memberships SET role = 'owner' WHERE team_id = $1 AND user_id = $2",
                       {teamId, heirId});
    }
    conn->exec("DELETE FROM users WHERE id = $1", {id});
    tx.commit();
    return Outcome::Ok;
}

std::vector<GroupSummary> Repository::groups() {
    auto conn = db_->acquire();
    std::vector<GroupSummary> groups;
    // The left join keeps teams without members, and COUNT(m.user_id) skips the NULL it yields for
    // them, giving 0 where COUNT(*) would give 1.
    for (const auto& row : conn->query("SELECT t.id, t.name, COUNT(m.user_id) FROM teams t"
                                       " LEFT JOIN memberships m ON m.team_id = t.id"
                                       " GROUP BY t.id, t.name, t.seq ORDER BY t.seq"))
        groups.push_back({sqlText(row[0]), sqlText(row[1]), sqlInt(row[2])});
    return groups;
}

std::vector<TeamRecord> Repository::teams(const std::optional<std::string>& memberId) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Read);
    // The same params serve both queries below, so each filter uses $1 for the member id; without
    // a member id neither has a placeholder and params is empty.
    const std::string filter =
        memberId ? " WHERE t.id IN (SELECT team_id FROM memberships WHERE user_id = $1)" : std::string();
    const SqlParams params = memberId ? SqlParams{*memberId} : SqlParams{};
    std::vector<TeamRecord> teams;
    std::unordered_map<std::string, size_t> index;
    for (const auto& row : conn->query(
             "SELECT t.id, t.name, t.owner_id, t.created_at FROM teams t" + filter + " ORDER BY t.seq",
             params)) {
        teams.push_back({sqlText(row[0]), sqlText(row[1]), sqlText(row[2]), sqlInt(row[3]), {}});
        index.emplace(teams.back().id, teams.size() - 1);
    }
    // Selects by team rather than by user, so each team is returned with all of its members, not
    // just the one asked about.
    const std::string memberFilter =
        memberId ? " WHERE m.team_id IN (SELECT team_id FROM memberships WHERE user_id = $1)" : std::string();
    for (const auto& row : conn->query("SELECT m.team_id, u.id, u.username, u.display_name, m.role"
                                       " FROM memberships m JOIN users u ON u.id = m.user_id" +
                                           memberFilter + " ORDER BY m.seq",
                                       params)) {
        if (auto it = index.find(sqlText(row[0])); it != index.end())
            teams[it->second].members.push_back(
                {sqlText(row[1]), sqlText(row[2]), sqlText(row[3]), sqlText(row[4])});
    }
    tx.commit();
    return teams;
}

// The user condition sits in the join, not in WHERE, so an existing team still yields a row when
// the user is no member. No row at all therefore means that the team does not exist.
TeamAccess Repository::teamAccess(const std::string& teamId, const std::string& userId) {
    auto conn = db_->acquire();
    const auto rows = conn->query(
        "SELECT t.id, m.role FROM teams t LEFT JOIN memberships m ON m.team_id = t.id AND m.user_id = $2"
        " WHERE t.id = $1",
        {teamId, userId});
    if (rows.empty()) return {};
    return {true, sqlText(rows[0][1])};
}

// teamId is assigned only once the name is free and the owner's account is known to exist.
Outcome Repository::createTeam(const std::string& name, const std::string& ownerId, std::int64_t now,
                               std::string& teamId) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    if (isUniqueTaken(*conn, "teams", "name_key", nameKey(name))) return Outcome::TeamNameTaken;
    if (conn->query("SELECT 1 FROM users WHERE id = $1", {ownerId}).empty()) return Outcome::UserMissing;
    teamId = randomId("t");
    foundTeam(*conn, teamId, name, ownerId, now);
    tx.commit();
    return Outcome::Ok;
}

Outcome Repository::renameTeam(const std::string& teamId, const std::string& name) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    if (!teamExists(*conn, teamId)) return Outcome::NotFound;
    // Passing teamId leaves the team's own row out of the comparison.
    if (isUniqueTaken(*conn, "teams", "name_key", nameKey(name), teamId)) return Outcome::TeamNameTaken;
    conn->exec("UPDATE teams SET name = $2, name_key = $3 WHERE id = $1", {teamId, name, nameKey(name)});
    tx.commit();
    return Outcome::Ok;
}

Outcome Repository::transferOwnership(const std::string& teamId, const std::string& newOwnerId) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    const auto rows = conn->query("SELECT owner_id FROM teams WHERE id = $1", {teamId});
    if (rows.empty()) return Outcome::NotFound;
    // Only someone already in the team can take it over, because the promotion below updates an
    // existing membership and does not insert one.
    if (roleOf(*conn, teamId, newOwnerId).empty()) return Outcome::NotMember;
    const std::string oldOwnerId = sqlText(rows[0][0]);
    // Handing the team to its present owner changes nothing and still returns Ok.
    if (oldOwnerId != newOwnerId) {
        // The old owner is demoted first. In the reverse order this statement would also match the
        // new owner and leave the team with two admins and no owner.
        conn->exec("UPDATE memberships SET role = 'admin' WHERE team_id = $1 AND role = 'owner'", {teamId});
        conn->exec("UPDATE memberships SET role = 'owner' WHERE team_id = $1 AND user_id = $2",
                   {teamId, newOwnerId});
        conn->exec("UPDATE teams SET owner_id = $2 WHERE id = $1", {teamId, newOwnerId});
    }
    tx.commit();
    return Outcome::Ok;
}

Outcome Repository::deleteTeam(const std::string& teamId) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    // The number of deleted rows doubles as the existence check, so no separate lookup is needed.
    if (conn->exec("DELETE FROM teams WHERE id = $1", {teamId}) == 0) return Outcome::NotFound;
    tx.commit();
    return Outcome::Ok;
}

Outcome Repository::addMember(const std::string& teamId, const std::string& usernameKey,
                              std::string& userId) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    if (!teamExists(*conn, teamId)) return Outcome::NotFound;
    const auto rows = conn->query("SELECT id FROM users WHERE username_key = $1", {usernameKey});
    if (rows.empty()) return Outcome::UserMissing;
    // userId is set as soon as the account is found, so the caller also has it when the answer is
    // AlreadyMember.
    userId = sqlText(rows[0][0]);
    if (!roleOf(*conn, teamId, userId).empty()) return Outcome::AlreadyMember;
    insertMembership(*conn, teamId, userId, roleMember);
    tx.commit();
    return Outcome::Ok;
}

Outcome Repository::removeMember(const std::string& teamId, const std::string& userId) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    if (!teamExists(*conn, teamId)) return Outcome::NotFound;
    const std::string role = roleOf(*conn, teamId, userId);
    if (role.empty()) return Outcome::NotMember;
    // Ownership has to be passed on with transferOwnership first, which turns the former owner
    // into an admin who can then be removed. This keeps owner_id from naming someone outside the
    // team.
    if (role == roleOwner) return Outcome::OwnerCannotLeave;
    conn->exec("DELETE FROM memberships WHERE team_id = $1 AND user_id = $2", {teamId, userId});
    tx.commit();
    return Outcome::Ok;
}

// Returns a page without an Outcome; teamAccess is what tells whether the team exists and what
// role a user has in it.
ChangePage Repository::changes(const std::string& teamId, std::int64_t after, std::int64_t limit) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Read);
    auto page = readChanges(*conn, teamId, after, limit);
    tx.commit();
    return page;
}

ChangeOutcome Repository::applyChanges(const std::string& teamId, const std::string& userId,
                                       const ChangeRequest& request, std::int64_t now) {
    auto conn = db_->acquire();
    Transaction tx(*conn, Kind::Write);
    // One query answers three questions: no row means an unknown team, the role shows membership,
    // and the user columns give the rights.
    const auto rows = conn->query(
        "SELECT m.role, u.is_admin, u.perms FROM teams t"
        " LEFT JOIN memberships m ON m.team_id = t.id AND m.user_id = $2"
        " LEFT JOIN users u ON u.id = $2 WHERE t.id = $1",
        {teamId, userId});
    if (rows.empty()) return {Outcome::NotFound, {}};
    const bool isAdmin = sqlInt(rows[0][1]) != 0;
    if (!isAdmin && sqlText(rows[0][0]).empty()) return {Outcome::NotMember, {}};
    // An administrator writes with every module right, member or not; anyone else gets their
    // stored perms, cut down to known modules.
    const Writer writer{userId,
                        isAdmin ? allModules : static_cast<std::uint32_t>(sqlInt(rows[0][2])) & allModules};
    ChangeOutcome outcome{Outcome::Ok, applyOps(*conn, teamId, writer, request, now)};
    tx.commit();
    return outcome;
}

// Runs on its own connection, apart from the transaction of the change it describes, so the two
// are not committed together.
void Repository::audit(const std::string& actorId, std::string_view action, const std::string& target,
                       const std::string& detail, std::int64_t now) {
    auto conn = db_->acquire();
    conn->exec("INSERT INTO audit_log (at, actor_id, action, target, detail) VALUES ($1, $2, $3, $4, $5)",
               {now, actorId, std::string(action), target, detail});
}

// Selects a constant, so it tests the connection and the database without depending on any table.
bool Repository::healthy() {
    auto conn = db_->acquire();
    return sqlInt(conn->query("SELECT 1").at(0).at(0)) == 1;
}

}  // namespace qelvo::server
