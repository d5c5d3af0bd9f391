#pragma once
// The changes of a team's shared records that one change of the state makes:
// what the sync engine sends. Records are compared by pointer first (a store
// operation replaces only the records it changes), so a keystroke in a
// 20,000-line document costs a walk over pointers, not over fields.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/records.h"

namespace qelvo::sync {

// One record's change: the fields it sets (every field for a new record,
// with its link and order), or its removal.
struct Change {
    std::string kind;
    std::string id;
    nlohmann::json set = nlohmann::json::object();
    bool remove = false;

    bool operator==(const Change&) const = default;
};

// Parents come before their children; a removed parent's children are not
// listed (the server removes them with it).
std::vector<Change> localChanges(const records::AppState& before, const records::AppState& after,
                                 std::string_view teamId);

}  // namespace qelvo::sync
