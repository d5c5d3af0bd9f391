#include "views.h"

#include "contract/contract.h"

namespace qelvo::server {

namespace field = contract::field;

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
    return {{field::id, user.id},
            {field::username, user.username},
            {field::displayName, user.displayName},
            {field::isAdmin, user.isAdmin},
            {field::perms, std::move(perms)},
            {field::teamIds, std::move(teamIds)},
            {field::teamRoles, std::move(teamRoles)}};
}

json teamJson(const TeamRecord& team) {
    json memberIds = json::array();
    json members = json::array();
    for (const auto& member : team.members) {
        memberIds.push_back(member.id);
        members.push_back({{field::id, member.id},
                           {field::username, member.username},
                           {field::displayName, member.displayName},
                           {field::role, member.role}});
    }
    return {{field::id, team.id},
            {field::name, team.name},
            {field::ownerId, team.ownerId},
            {field::memberIds, std::move(memberIds)},
            {field::createdAt, team.createdAt},
            {field::members, std::move(members)}};
}

json groupJson(const GroupSummary& group) {
    return {{field::id, group.id}, {field::name, group.name}, {field::members, group.members}};
}

}  // namespace qelvo::server
