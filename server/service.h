#pragma once
// The API's rules: who may do what, and what each call changes. Transport-free:
// the HTTP layer (routes.cpp) parses the request and wraps the Reply.

#include "reply.h"
#include "repository.h"
#include "throttle.h"

#include <chrono>
#include <functional>

namespace qelvo::server {

class LiveNotices;

struct ServiceSettings {
    std::chrono::seconds tokenLifetime{30 * 24 * 3600};
    ThrottleLimits throttle;
};

// The signed-in caller of a request.
struct Caller {
    UserRecord user;
    std::string tokenDigest;
};

// Thrown while reading a request body; answered with 400 and the message.
struct BadRequest {
    std::string msg;
};

class Service {
public:
    using WallClock = std::function<std::int64_t()>;  // milliseconds since the epoch
    // `notices` hears whose access to a team ends.
    Service(Repository& repo, ServiceSettings settings, LiveNotices& notices, WallClock now = {});

    // The caller of a bearer token, or a 401 reply.
    std::variant<Caller, Reply> authenticate(const std::string& token);

    // Whether the database answers.
    Reply health();
    Reply session(const Caller& caller);
    Reply login(const nlohmann::json& body, const std::string& address);
    Reply registerAccount(const nlohmann::json& body, const std::string& address);
    Reply logout(const Caller& caller);
    Reply groups();

    Reply teams(const Caller& caller);
    Reply createTeam(const Caller& caller, const nlohmann::json& body);
    Reply updateTeam(const Caller& caller, const std::string& teamId, const nlohmann::json& body);
    Reply deleteTeam(const Caller& caller, const std::string& teamId);
    Reply addMember(const Caller& caller, const std::string& teamId, const nlohmann::json& body);
    Reply removeMember(const Caller& caller, const std::string& teamId, const std::string& userId);
    // Whether the caller may open the team's live socket: members and system administrators.
    Reply openLive(const Caller& caller, const std::string& teamId);

    // A team's records: the change feed (`query` as sent: after=REV[&limit=N])
    // and a change request. Members of the team and system administrators only.
    Reply changes(const Caller& caller, const std::string& teamId, const std::string& query);
    Reply pushChanges(const Caller& caller, const std::string& teamId, const nlohmann::json& body);

    Reply users(const Caller& caller);
    // Changing one's own password needs `currentPassword`; a wrong one counts as a failed login
    // of the caller's account from `address`.
    Reply updateUser(const Caller& caller, const std::string& userId, const nlohmann::json& body,
                     const std::string& address);
    Reply deleteUser(const Caller& caller, const std::string& userId);

private:
    Reply signIn(const std::string& userId);
    // Refusal when the caller may not manage the team, else nothing.
    std::optional<Reply> checkTeamManager(const Caller& caller, const std::string& teamId, bool ownerOnly);
    // Refusal unless `currentPassword` is the caller's password, else nothing.
    std::optional<Reply> checkCurrentPassword(const Caller& caller, const nlohmann::json& body,
                                              const std::string& address);
    void audit(const Caller& caller, std::string_view action, const std::string& target,
               const nlohmann::json& detail);

    Repository& repo_;
    ServiceSettings settings_;
    LiveNotices& notices_;
    WallClock now_;
    LoginThrottle throttle_;
    LoginThrottle registrations_;  // per address only, apart from failed logins
};

}  // namespace qelvo::server
