#pragma once
// Reading accounts, teams and groups from the server's JSON. Tolerant: a
// missing or mistyped field takes its empty value, and nothing throws.

#include "records.h"

#include <nlohmann/json.hpp>

namespace qelvo::auth {

User userFromJson(const nlohmann::json& value);
Team teamFromJson(const nlohmann::json& value);
GroupSummary groupFromJson(const nlohmann::json& value);

// The same records written back in the server's form, which the readers
// above read to equal records.
nlohmann::json userToJson(const User& user);
nlohmann::json teamToJson(const Team& team);

// Replaces the fields of `user` that `value` holds; the others stay.
void mergeUserJson(User& user, const nlohmann::json& value);

// The member `name` of an object; null when absent or not an object.
const nlohmann::json& member(const nlohmann::json& object, const char* name);

// The elements of `value` when it is a list, else none.
const nlohmann::json::array_t& listOf(const nlohmann::json& value);

// A text field; an id sent as a number reads as its decimal text.
std::string textOf(const nlohmann::json& value);

}  // namespace qelvo::auth
