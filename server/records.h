#pragma once
// What the server keeps: accounts, teams, memberships. Module rights are a
// bit set in the order of `moduleKeys`.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::server {

inline constexpr std::array<std::string_view, 7> moduleKeys = {"project", "source", "translate", "subtitle",
                                                               "encode",  "qc",     "mux"};
inline constexpr std::uint32_t allModules = (1u << moduleKeys.size()) - 1;

inline constexpr std::string_view roleOwner = "owner";
inline constexpr std::string_view roleAdmin = "admin";
inline constexpr std::string_view roleMember = "member";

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
