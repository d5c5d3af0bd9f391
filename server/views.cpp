#include "views.h"

namespace qelvo::server {

using nlohmann::json;

json userJson(const UserRecord& user) {
    json perms = json::object();
    for (size_t i = 0; i < moduleKeys.size(); ++i)
        perms[std::string(moduleKeys[i])] = (user.perms & (1u << i)) != 0;
    json teamIds = json::array();
    json teamRoles = json::object();
    for (const auto& membership : user.teams) {
        teamIds.push_back(membership.teamId);
        teamRoles[membership.teamId] = membership.role;
    }
    return {{"id", user.id},
            {"username", user.username},
            {"displayName", user.displayName},
            {"isAdmin", user.isAdmin},
            {"perms", std::move(perms)},
            {"teamIds", std::move(teamIds)},
            {"teamRoles", std::move(teamRoles)}};
}

json teamJson(const TeamRecord& team) {
    json memberIds = json::array();
    json members = json::array();
    for (const auto& member : team.members) {
        memberIds.push_back(member.id);
        members.push_back({{"id", member.id},
                           {"username", member.username},
                           {"displayName", member.displayName},
                           {"role", member.role}});
    }
    return {{"id", team.id},
            {"name", team.name},
            {"ownerId", team.ownerId},
            {"memberIds", std::move(memberIds)},
            {"createdAt", team.createdAt},
            {"members", std::move(members)}};
}

json groupJson(const GroupSummary& group) {
    return {{"id", group.id}, {"name", group.name}, {"members", group.members}};
}

}  // namespace qelvo::server
