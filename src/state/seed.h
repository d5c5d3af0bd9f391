#pragma once
// The pipeline stage table and the builders of new records: stage roles,
// projects, and the seed state a first start or a reset begins with.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include "clock.h"
#include "records/records.h"

namespace qelvo::state {

struct Stage {
    std::string_view key;
    std::string_view label;
};

// In pipeline order, which is also the order of every episode's roles.
extern const std::array<Stage, 11> stages;

// The eleven roles of a new episode: the first stage "done", the rest "todo".
std::vector<StageRole> buildStageRoles();

// "EP01" ... "EP99", "EP100".
std::string episodeCode(int number);

// A project of `episodeCount` episodes, source "BD", 1080p, team "t_qelvo".
Project buildProject(std::string name, std::string type, int episodeCount, std::int64_t createdAt);

// The four-cue sample subtitle (also what the editor's sample button loads).
std::string_view sampleSrtText();

// A complete state with fresh identifiers, stamped with time `now`.
AppState buildSeed(std::int64_t now = nowMillis());

}  // namespace qelvo::state
