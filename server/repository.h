#pragma once
// Every read and change of accounts, teams, memberships, tokens and the audit
// log. Each change is one write transaction under the database-wide write
// lock, so the rules checked here (unique names, the last administrator, who
// is a member) hold even with several server instances on one database.
// Who may ask for a change is decided by the caller (service.h).

#include "database.h"
#include "records.h"
#include "team_records.h"

#include <memory>
#include <optional>

namespace qelvo::server {

enum class Outcome {
    Ok,
    NotFound,     // the team or account named in the request does not exist
    UserMissing,  // the account to add does not exist
    UsernameTaken,
    TeamNameTaken,
    LastAdmin,  // the change would leave no system administrator
    NotMember,  // the account is not a member of the team
    AlreadyMember,
    OwnerCannotLeave,
};

struct NewAccount {
    std::string username;
    std::string displayName;
    std::string passwordHash;
};

// Registering as "manager" creates `teamName`; as "member" joins `teamId`.
struct RegistrationTarget {
    bool createTeam = false;
    std::string teamId;
    std::string teamName;
};

struct UserChanges {
    std::optional<std::string> displayName;
    std::optional<std::string> passwordHash;
    std::uint32_t permsGranted = 0;
    std::uint32_t permsRevoked = 0;
    std::optional<bool> isAdmin;
};

struct TeamAccess {
    bool exists = false;
    std::string role;  // empty when the user is no member
};

// A change request's outcome: Ok with the results, NotFound, or NotMember
// (neither a member of the team nor a system administrator).
struct ChangeOutcome {
    Outcome outcome = Outcome::Ok;
    AppliedOps applied;
};

struct Credentials {
    std::string userId;
    std::string passwordHash;
};

class Repository {
public:
    // Runs the migrations.
    explicit Repository(std::unique_ptr<Database> db);

    bool hasAccounts();
    // On first start (no account at all): the system administrator "admin"
    // and the built-in team "t_qelvo" it owns. Returns whether it created them.
    bool bootstrap(const std::string& adminPasswordHash, std::int64_t now);

    std::optional<UserRecord> userByToken(const std::string& digest, std::int64_t now);
    std::optional<Credentials> credentials(const std::string& usernameKey);
    void storeToken(const std::string& digest, const std::string& userId, std::int64_t now,
                    std::int64_t expiresAt);
    void revokeToken(const std::string& digest);
    // Every token of the user except `keepDigest` (empty: all).
    void revokeTokens(const std::string& userId, const std::string& keepDigest);

    Outcome registerAccount(const NewAccount& account, const RegistrationTarget& target, std::int64_t now,
                            std::string& userId);

    std::optional<UserRecord> user(const std::string& id);
    std::vector<UserRecord> users();
    Outcome updateUser(const std::string& id, const UserChanges& changes);
    // Teams the account owned pass to their first admin, else their first member.
    Outcome deleteUser(const std::string& id);

    std::vector<GroupSummary> groups();
    // Every team, or only those `memberId` belongs to.
    std::vector<TeamRecord> teams(const std::optional<std::string>& memberId);
    TeamAccess teamAccess(const std::string& teamId, const std::string& userId);
    // The creator becomes owner and is granted every module.
    Outcome createTeam(const std::string& name, const std::string& ownerId, std::int64_t now,
                       std::string& teamId);
    Outcome renameTeam(const std::string& teamId, const std::string& name);
    // The former owner stays in the team as an admin.
    Outcome transferOwnership(const std::string& teamId, const std::string& newOwnerId);
    Outcome deleteTeam(const std::string& teamId);
    Outcome addMember(const std::string& teamId, const std::string& usernameKey, std::string& userId);
    Outcome removeMember(const std::string& teamId, const std::string& userId);

    // The team's records changed after revision `after` (see team_records.h).
    ChangePage changes(const std::string& teamId, std::int64_t after, std::int64_t limit);
    // One write transaction: the writer's membership and module rights are
    // read inside it, so a right revoked a moment ago already counts.
    ChangeOutcome applyChanges(const std::string& teamId, const std::string& userId,
                               const ChangeRequest& request, std::int64_t now);

    void audit(const std::string& actorId, std::string_view action, const std::string& target,
               const std::string& detail, std::int64_t now);

    bool healthy();

private:
    std::unique_ptr<Database> db_;
};

}  // namespace qelvo::server
