/*
 * Converts accounts, teams and groups between JSON and records. The readers go through a few small
 * helpers that turn a missing or mistyped value into null, an empty list, an empty text or zero,
 * so they can be nested without checks in between. A user is read by merging into an empty record,
 * which lets full reads and partial updates share one set of field rules.
 */
#include "records_json.h"

#include "contract/contract.h"

namespace qelvo::auth {

namespace field = contract::field;

using nlohmann::json;

namespace {

// Tells an absent field from one that is present but null: the first leaves a merged record alone,
// the second empties the field.
bool has(const json& object, const char* name) { return object.is_object() && object.contains(name); }

// Entries without a usable text are dropped: [7, "", null, "a"] gives {"7", "a"}.
std::vector<std::string> textList(const json& value) {
    std::vector<std::string> texts;
    for (const auto& item : listOf(value)) {
        std::string text = textOf(item);
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

std::map<std::string, bool> permsOf(const json& value) {
    std::map<std::string, bool> perms;
    if (!value.is_object()) return perms;
    // Anything but a JSON true is stored as false, so 1 or "true" grants nothing; the key itself
    // stays in the map.
    for (const auto& [key, granted] : value.items()) perms[key] = granted.is_boolean() && granted.get<bool>();
    return perms;
}

// Unlike the rights, an entry of the wrong type is left out altogether.
std::map<std::string, std::string> rolesOf(const json& value) {
    std::map<std::string, std::string> roles;
    if (!value.is_object()) return roles;
    for (const auto& [teamId, role] : value.items())
        if (role.is_string()) roles[teamId] = role.get<std::string>();
    return roles;
}

std::int64_t numberOf(const json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // The fraction is cut off towards zero, so 12.9 reads as 12. NaN fails both comparisons
        // and falls through to 0.
        double number = value.get<double>();
        // Outside this range the conversion is undefined; such a value is no time anyway.
        if (number > -9.2e18 && number < 9.2e18) return static_cast<std::int64_t>(number);
    }
    return 0;
}

}  // namespace

// The result refers into `object` or to a shared static null, so it may be chained freely but must
// not outlive the object it was read from.
const json& member(const json& object, const char* name) {
    static const json none;
    if (!object.is_object()) return none;
    auto it = object.find(name);
    return it == object.end() ? none : *it;
}

const json::array_t& listOf(const json& value) {
    static const json::array_t empty;
    return value.is_array() ? value.get_ref<const json::array_t&>() : empty;
}

std::string textOf(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    // An id of 42 becomes "42" and so compares equal to the same id sent as text; a fractional
    // number gives an empty text.
    if (value.is_number_integer()) return value.dump();
    return {};
}

void mergeUserJson(User& user, const json& value) {
    if (has(value, field::id)) user.id = textOf(member(value, field::id));
    if (has(value, field::username)) user.username = textOf(member(value, field::username));
    if (has(value, field::displayName)) user.displayName = textOf(member(value, field::displayName));
    // Compared as JSON values, so only a real true makes an administrator; a number or a text does
    // not.
    if (has(value, field::isAdmin)) user.isAdmin = member(value, field::isAdmin) == true;
    if (has(value, field::perms)) user.perms = permsOf(member(value, field::perms));
    if (has(value, field::teamIds)) user.teamIds = textList(member(value, field::teamIds));
    if (has(value, field::teamRoles)) user.teamRoles = rolesOf(member(value, field::teamRoles));
}

User userFromJson(const json& value) {
    User user;
    mergeUserJson(user, value);
    return user;
}

Team teamFromJson(const json& value) {
    return {textOf(member(value, field::id)), textOf(member(value, field::name)),
            textOf(member(value, field::ownerId)), textList(member(value, field::memberIds)),
            numberOf(member(value, field::createdAt))};
}

json userToJson(const User& user) {
    return {{field::id, user.id},
            {field::username, user.username},
            {field::displayName, user.displayName},
            {field::isAdmin, user.isAdmin},
            {field::perms, user.perms},
            {field::teamIds, user.teamIds},
            {field::teamRoles, user.teamRoles}};
}

json teamToJson(const Team& team) {
    return {{field::id, team.id},
            {field::name, team.name},
            {field::ownerId, team.ownerId},
            {field::memberIds, team.memberIds},
            {field::createdAt, team.createdAt}};
}

// For a group, the members field is read as a count, whereas the directory reads the field of that
// name in a team as a list; a list here would give 0.
GroupSummary groupFromJson(const json& value) {
    return {textOf(member(value, field::id)), textOf(member(value, field::name)),
            numberOf(member(value, field::members))};
}

}  // namespace qelvo::auth
