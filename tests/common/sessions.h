/*
 * Builds users, teams and signed-in sessions in memory, so permission rules can be tested without
 * a server.
 */
#pragma once
// Sessions for rule tests: a signed-in user over a set of held teams.

#include "auth/session.h"

#include <map>
#include <string>
#include <vector>

namespace qelvo::auth::testing {

inline User member(std::string id, std::vector<std::string> teamIds,
                   std::map<std::string, std::string> roles = {}, std::map<std::string, bool> perms = {},
                   bool isAdmin = false) {
    // `id` fills the first three fields alike.
    return {id, id, id, isAdmin, std::move(perms), std::move(teamIds), std::move(roles)};
}

inline Team team(std::string id) { return {id, "组 " + id, "owner", {}, 0}; }

// These are the session's teams; the user's own `teamIds` are set apart, in member(), and may
// differ.
inline Session signedIn(User user, std::vector<std::string> teamIds = {"a", "b", "c"}) {
    Session session;
    session.current = std::move(user);
    for (auto& id : teamIds) session.teams.push_back(team(id));
    session.loading = false;
    return session;
}

}  // namespace qelvo::auth::testing
