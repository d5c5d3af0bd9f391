#pragma once
// What the server keeps: accounts, teams, memberships. Module rights are a
// bit set in the order of `contract::moduleKeys`.

#include <cstdint>
#include <string>
#include <vector>

#include "contract/contract.h"

namespace qelvo::server {

using contract::allModules;
using contract::moduleKeys;
using contract::roleAdmin;
using contract::roleMember;
using contract::roleOwner;

struct TeamRole {
    std::string teamId;
    std::string role;
};

struct UserRecord {
    std::string id;
    std::string username;
    std::string displayName;
    bool isAdmin = false;
    std::uint32_t perms = 0;
    std::vector<TeamRole> teams;  // in team creation order
};

struct MemberRecord {
    std::string id;
    std::string username;
    std::string displayName;
    std::string role;
};

struct TeamRecord {
    std::string id;
    std::string name;
    std::string ownerId;  // empty when the owner's account was deleted and nobody was left
    std::int64_t createdAt = 0;
    std::vector<MemberRecord> members;  // in joining order
};

struct GroupSummary {
    std::string id;
    std::string name;
    std::int64_t members = 0;
};

}  // namespace qelvo::server
