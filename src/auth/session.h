#pragma once
// What the session holder knows at one moment, and the permission queries
// every view asks before it enables a changing control. Pure: answered from
// the held records without a request.

#include "records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::auth {

struct Session {
    bool isGuest = false;
    std::optional<User> current;  // the signed-in user, or the guest
    std::vector<User> users;      // the directory
    std::vector<Team> teams;
    bool loading = true;  // until the first restore has ended
    // The account kept from the last run, opened while the server cannot be
    // reached; the session is checked again once it answers.
    bool offline = false;
};

// May the current user change the data of `module`.
bool can(const Session& session, std::string_view module);

// May the current user rename the team, manage its members and hand it on.
bool canManageTeam(const Session& session, std::string_view teamId);

// The teams the current user may make active, in the order of `teams`.
std::vector<Team> accessibleTeams(const Session& session);

// The line under the user's name: "游客 · 只读", "系统管理员", "字幕组管理"
// or "组员"; empty without a current user.
std::string standingText(const Session& session);

}  // namespace qelvo::auth
