#pragma once
// Team ownership: every listed record carries the id of its team, and a view
// shows a record only while that team is the active one.

#include <optional>
#include <string>

#include "contract/contract.h"

namespace qelvo::state {

// The built-in team: owner of the seed records, and the stamp of new records
// while no team is active.
inline constexpr const char* builtInTeamId = contract::builtInTeamId;

inline bool inTeam(const std::string& teamId, const std::optional<std::string>& activeTeamId) {
    return activeTeamId && !activeTeamId->empty() && teamId == *activeTeamId;
}

inline bool inTeam(const std::optional<std::string>& teamId, const std::optional<std::string>& activeTeamId) {
    return teamId && inTeam(*teamId, activeTeamId);
}

template <class Record>
bool inTeam(const Record& record, const std::optional<std::string>& activeTeamId) {
    return inTeam(record.teamId, activeTeamId);
}

// The team new records are stamped with.
inline std::string teamStamp(const std::optional<std::string>& activeTeamId) {
    return activeTeamId && !activeTeamId->empty() ? *activeTeamId : std::string(builtInTeamId);
}

}  // namespace qelvo::state
