#pragma once
// A partial AppState: the top-level fields a change replaces. An empty
// optional leaves that field as it is.

#include "records/records.h"

#include <optional>
#include <string>
#include "records/records.h"

namespace qelvo::state {

// For `activeTeamId` the inner nullopt means no active team.
struct StatePatch {
#define QELVO_DECLARE_PATCH_FIELD(type, name) std::optional<type> name{};
    QELVO_APP_STATE_FIELDS(QELVO_DECLARE_PATCH_FIELD)
#undef QELVO_DECLARE_PATCH_FIELD
};

// `state` with every field present in `patch` replaced; the rest is shared.
AppState applyPatch(AppState state, StatePatch patch);

// Every field of `state`, as a patch: replacing all of a state.
StatePatch wholeState(AppState state);

}  // namespace qelvo::state
