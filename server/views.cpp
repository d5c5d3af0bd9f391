/*
 * Turns user, team and group records into the JSON sent to clients. Users and groups become json
 * trees, while the team list is appended piece by piece to a single string. On that path teamsText
 * calls putTeam for each team, and putTeam and putText must place every comma, quote and brace
 * themselves.
 */
#include "views.h"

#include "contract/contract.h"
#include "lib/text/json_string.h"

namespace qelvo::server {

namespace field = contract::field;

using nlohmann::json;

json userJson(const UserRecord& user) {
    json perms = json::object();
    // Bit i belongs to moduleKeys[i], so the order of the keys must match the bits. A perms value
    // of 5 gives true for keys 0 and 2 and false for the others.
    for (size_t i = 0; i < moduleKeys.size(); ++i)
        perms[std::string(moduleKeys[i])] = (user.perms & (1u << i)) != 0;
    json teamIds = json::array();
    json teamRoles = json::object();
    for (const auto& membership : user.teams) {
        teamIds.push_back(membership.teamId);
        teamRoles[membership.teamId] = membership.role;
    }
    // nlohmann::json reads a list of pairs that each start with a string as an object, not an
    // array.
    return {{field::id, user.id},
            {field::username, user.username},
            {field::displayName, user.displayName},
            {field::isAdmin, user.isAdmin},
            {field::perms, std::move(perms)},
            {field::teamIds, std::move(teamIds)},
            {field::teamRoles, std::move(teamRoles)}};
}

namespace {

// `"name":` with a quoted JSON string value, and a comma unless it is first.
void putText(std::string& out, const char* name, std::string_view value, bool first = false) {
    // The comma goes before the member, so `first` must be true right after an opening brace.
    if (!first) out += ',';
    text::appendJsonString(out, name);
    out += ':';
    text::appendJsonString(out, value);
}

void putTeam(std::string& out, const TeamRecord& team) {
    // `out += '{'` is evaluated before the call and yields `out` itself, so the brace precedes the
    // first member.
    putText(out += '{', field::id, team.id, true);
    putText(out, field::name, team.name);
    putText(out, field::ownerId, team.ownerId);
    // The ids come from the same vector as the full member entries below, so both arrays have the
    // same order and length.
    text::appendJsonString(out += ',', field::memberIds);
    out += ":[";
    for (size_t i = 0; i < team.members.size(); ++i) {
        if (i > 0) out += ',';
        text::appendJsonString(out, team.members[i].id);
    }
    text::appendJsonString(out += "],", field::createdAt);
    (out += ':') += std::to_string(team.createdAt);
    text::appendJsonString(out += ',', field::members);
    out += ":[";
    for (size_t i = 0; i < team.members.size(); ++i) {
        const auto& member = team.members[i];
        if (i > 0) out += ',';
        putText(out += '{', field::id, member.id, true);
        putText(out, field::username, member.username);
        putText(out, field::displayName, member.displayName);
        putText(out, field::role, member.role);
        out += '}';
    }
    out += "]}";
}

}  // namespace

std::string teamsText(const std::vector<TeamRecord>& teams) {
    // Written straight to text: an administrator's list of every team and
    // member is the largest answer, and building a tree first cost most of it.
    std::string out = "[";
    // No teams gives "[]".
    for (size_t i = 0; i < teams.size(); ++i) {
        if (i > 0) out += ',';
        putTeam(out, teams[i]);
    }
    out += ']';
    return out;
}

json groupJson(const GroupSummary& group) {
    return {{field::id, group.id}, {field::name, group.name}, {field::members, group.members}};
}

}  // namespace qelvo::server
