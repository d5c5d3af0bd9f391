#pragma once
// The encode view's rules for storing its working copy. The store replaces
// or removes a preset by id whatever its team, and the default working copy
// of a team without presets carries the built-in team's "preset_default":
// these rules keep a save or a delete inside the active team.

#include "records/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace qelvo::views::encode {

// The record "保存预设" hands to the store: the working copy with the active
// team as its team. It keeps its id when it is this team's (or no team's)
// and no stored preset of another team carries the same id; otherwise it
// gets a new "preset" id, so the save adds a preset instead of replacing
// another team's.
state::EncodePreset presetToSave(state::EncodePreset working,
                                 const state::SharedList<state::EncodePreset>& stored,
                                 const std::optional<std::string>& activeTeamId);

// Whether "删除" may remove the presets stored under `id`: only when at
// least one is there and every one of them is the active team's.
bool presetDeletable(const state::SharedList<state::EncodePreset>& stored, const std::string& id,
                     const std::optional<std::string>& activeTeamId);

// The number in a number input's text; nothing when it is blank or not a
// number.
std::optional<double> typedNumber(std::string_view text);

}  // namespace qelvo::views::encode
