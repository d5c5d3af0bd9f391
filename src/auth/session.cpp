/*
 * Answers permission questions from the session passed in, changing nothing. Each query first
 * refuses when nobody is signed in, then lets administrators through, and only then looks at the
 * user's own rights, roles or team ids. An unknown module or team is therefore still allowed to an
 * administrator.
 */
#include "session.h"

#include "contract/contract.h"

#include <algorithm>

namespace qelvo::auth {

bool can(const Session& session, std::string_view module) {
    if (!session.current) return false;
    if (session.current->isAdmin) return true;
    auto it = session.current->perms.find(std::string(module));
    // A key may be present with false, so finding it is not enough.
    return it != session.current->perms.end() && it->second;
}

bool canManageTeam(const Session& session, std::string_view teamId) {
    if (!session.current || teamId.empty()) return false;
    if (session.current->isAdmin) return true;
    auto it = session.current->teamRoles.find(std::string(teamId));
    return it != session.current->teamRoles.end() &&
           (it->second == contract::roleOwner || it->second == contract::roleAdmin);
}

std::vector<Team> accessibleTeams(const Session& session) {
    if (!session.current) return {};
    // A guest sees the whole team list without a match against its own ids.
    if (session.isGuest || session.current->isAdmin) return session.teams;
    const auto& ids = session.current->teamIds;
    std::vector<Team> teams;
    for (const auto& team : session.teams)
        if (std::find(ids.begin(), ids.end(), team.id) != ids.end()) teams.push_back(team);
    return teams;
}

std::string standingText(const Session& session) {
    if (!session.current) return {};
    if (session.isGuest) return "游客 · 只读";
    if (session.current->isAdmin) return "系统管理员";
    // One managed team is enough, but it must be in the session's team list: a managing role for a
    // team absent there does not count.
    for (const auto& team : accessibleTeams(session))
        if (canManageTeam(session, team.id)) return "字幕组管理";
    return "组员";
}

}  // namespace qelvo::auth
