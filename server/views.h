#pragma once
// The JSON shapes the client reads: `User`, the team list entry, the group
// list entry.

#include "records.h"

#include <nlohmann/json.hpp>

namespace qelvo::server {

nlohmann::json userJson(const UserRecord& user);
nlohmann::json teamJson(const TeamRecord& team);
nlohmann::json groupJson(const GroupSummary& group);

}  // namespace qelvo::server
