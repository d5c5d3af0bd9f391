#pragma once
// Building the directory of users from the server's team list, and filling
// it in from the full account list that administrators receive.

#include "records.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace qelvo::auth {

// One entry per user met among the teams' members, in the order first met
// (teams in order, members in order); each entry collects the teams it was
// met in with its role there. Rights are unknown here: none are granted.
std::vector<User> directoryFromTeams(const nlohmann::json& teams);

// Each account of `users` replaces the entry with its id where it stands,
// or is appended.
void mergeAccounts(std::vector<User>& directory, const nlohmann::json& users);

std::vector<Team> teamsFromJson(const nlohmann::json& teams);

}  // namespace qelvo::auth
