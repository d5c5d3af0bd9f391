#pragma once
// Accounts and teams as the client sees them, and the edit modules whose
// rights an account may hold.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/contract.h"

namespace qelvo::auth {

struct User {
    std::string id;  // "guest" for the guest
    std::string username;
    std::string displayName;
    bool isAdmin = false;
    std::map<std::string, bool> perms;             // only true grants
    std::vector<std::string> teamIds;              // in the server's order
    std::map<std::string, std::string> teamRoles;  // "owner", "admin" or "member"

    bool operator==(const User&) const = default;
};

struct Team {
    std::string id;
    std::string name;
    std::string ownerId;
    std::vector<std::string> memberIds;  // in the server's order
    std::int64_t createdAt = 0;          // milliseconds since the epoch

    bool operator==(const Team&) const = default;
};

// An entry of the public group list offered at registration.
struct GroupSummary {
    std::string id;
    std::string name;
    std::int64_t members = 0;

    bool operator==(const GroupSummary&) const = default;
};

struct Module {
    std::string_view key;
    std::string_view label;
};

// In the order of the rights table, which is the order of the server's bits.
inline constexpr std::array<Module, contract::moduleKeys.size()> modules{{
    {"project", "项目 / 流水线"},
    {"source", "片源 / 光盘"},
    {"translate", "翻译协作"},
    {"subtitle", "字幕编辑"},
    {"encode", "编码压制"},
    {"qc", "质检 QC"},
    {"mux", "封装发布"},
}};

constexpr bool sameModuleOrder() {
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (modules[i].key != contract::moduleKeys[i]) return false;
    return true;
}
static_assert(sameModuleOrder(), "the labelled modules must follow the server's rights bits");

// The label of a module key; empty for an unknown key.
std::string_view moduleLabel(std::string_view key);

// The fixed records of guest mode. `startedAt` stamps the built-in team.
User guestUser();
User localAdminUser();
Team builtInTeam(std::int64_t startedAt);

}  // namespace qelvo::auth
