#pragma once
// The JSON shapes the client reads: `User`, the team list, the group list
// entry.

#include "records.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qelvo::server {

nlohmann::json userJson(const UserRecord& user);
// The team list, as JSON text.
std::string teamsText(const std::vector<TeamRecord>& teams);
nlohmann::json groupJson(const GroupSummary& group);

}  // namespace qelvo::server
