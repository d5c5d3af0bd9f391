/*
 * Reads the session and the state afresh on each call and keeps nothing between calls.
 */
#include "sync/sync_target.h"

#include <algorithm>

namespace qelvo::sync {

std::optional<SyncTarget> syncTarget(const auth::AuthProvider& auth, const records::AppState& state,
                                     const std::string& baseUrl) {
    // The order matters: activeTeamId is known to hold a value before it is dereferenced, here and
    // in the lines below.
    if (auth.isGuest() || !auth.current() || !auth.token() || !state.activeTeamId || state.activeTeamId->empty())
        return std::nullopt;
    const auto teams = auth.accessibleTeams();
    // An active team id is not enough by itself; the account must also have access to that team.
    if (std::none_of(teams.begin(), teams.end(), [&](const auth::Team& t) { return t.id == *state.activeTeamId; }))
        return std::nullopt;
    return SyncTarget{baseUrl, *auth.token(), *state.activeTeamId};
}

std::string displayName(const auth::AuthProvider& auth, const std::string& accountId) {
    for (const auth::User& user : auth.users())
        if (user.id == accountId) return user.displayName;
    return accountId;
}

}  // namespace qelvo::sync
