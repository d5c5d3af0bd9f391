#pragma once
// Keeps the active team one the current user may work in. The frame applies
// it whenever the current user, the accessible teams or the active team change.

#include "auth/session.h"

#include <optional>
#include <string>

namespace qelvo::state {
class Store;
}

namespace qelvo::shell {

// The active team to set, or none when `activeTeamId` may stay. A change to
// "no team" is an engaged result holding an empty optional.
std::optional<std::optional<std::string>> activeTeamChange(const auth::Session& session,
                                                           const std::optional<std::string>& activeTeamId);

// Applies the change, if any, through the store's setActiveTeam.
void applyActiveTeamRule(const auth::Session& session, state::Store& store);

}  // namespace qelvo::shell
