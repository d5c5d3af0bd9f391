/*
 * Decides whether the stored team choice still fits the signed-in user and writes a replacement to
 * the store when it does not. An accessible choice always stays, even if another team comes first
 * in the user's own list.
 */
#include "shell/active_team.h"

#include "state/store.h"

#include <algorithm>

namespace qelvo::shell {

using auth::Session;
using auth::Team;

std::optional<std::optional<std::string>> activeTeamChange(const Session& session,
                                                           const std::optional<std::string>& activeTeamId) {
    // Signed out, nobody's teams apply: the stored choice waits for the next sign-in.
    if (!session.current) return std::nullopt;
    const auto teams = accessibleTeams(session);
    if (teams.empty()) {
        if (!activeTeamId) return std::nullopt;
        return std::optional<std::string>();
    }
    auto accessible = [&](const std::string& id) {
        return std::any_of(teams.begin(), teams.end(), [&](const Team& team) { return team.id == id; });
    };
    if (activeTeamId && accessible(*activeTeamId)) return std::nullopt;
    // The user's own order wins, skipping ids that are not accessible. With teamIds {a, b} and
    // accessible teams {c, b}, the result is b; without b in teamIds it would be c.
    for (const auto& id : session.current->teamIds)
        if (accessible(id)) return std::optional<std::string>(id);
    return std::optional<std::string>(teams.front().id);
}

void applyActiveTeamRule(const Session& session, state::Store& store) {
    if (auto change = activeTeamChange(session, store.state().activeTeamId)) store.setActiveTeam(*change);
}

}  // namespace qelvo::shell
