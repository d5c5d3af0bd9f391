/*
 * Moves fields between a state and a patch by expanding the state's field list, so both functions
 * follow that list.
 */
#include "patch.h"

namespace qelvo::state {

AppState applyPatch(AppState state, StatePatch patch) {
#define QELVO_TAKE_FIELD(type, name) \
    if (patch.name) state.name = std::move(*patch.name);
    QELVO_APP_STATE_FIELDS(QELVO_TAKE_FIELD)
#undef QELVO_TAKE_FIELD
    return state;
}

StatePatch wholeState(AppState state) {
    StatePatch patch;
// An absent active team becomes a present outer optional holding nullopt, so applying the patch
// clears the team.
#define QELVO_GIVE_FIELD(type, name) patch.name = std::move(state.name);
    QELVO_APP_STATE_FIELDS(QELVO_GIVE_FIELD)
#undef QELVO_GIVE_FIELD
    return patch;
}

}  // namespace qelvo::state
