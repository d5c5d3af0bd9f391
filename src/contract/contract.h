#pragma once
// What the client and the server agree on: the edit modules and the order of
// their rights bits, the built-in team, the team roles, the API paths and
// the JSON field names. Both sides compile this header, so a change here
// changes both at once.

#include <array>
#include <cstdint>
#include <string_view>

namespace qelvo::contract {

// The edit modules. The server stores an account's rights as bits, bit i
// for moduleKeys[i], in every database it has written: a new module goes at
// the end, and the existing ones never move.
inline constexpr std::array<std::string_view, 7> moduleKeys = {"project", "source", "translate", "subtitle",
                                                               "encode",  "qc",     "mux"};
inline constexpr std::uint32_t allModules = (1u << moduleKeys.size()) - 1;

// The bit of a module key; 0 for an unknown key.
constexpr std::uint32_t moduleBit(std::string_view key) {
    for (std::size_t i = 0; i < moduleKeys.size(); ++i)
        if (moduleKeys[i] == key) return 1u << i;
    return 0;
}

// The team every installation starts with.
inline constexpr const char* builtInTeamId = "t_qelvo";
inline constexpr const char* builtInTeamName = "Tarnel字幕组";

// A member's role in a team.
inline constexpr const char* roleOwner = "owner";
inline constexpr const char* roleAdmin = "admin";
inline constexpr const char* roleMember = "member";

// What a registering account asks for: its own new team, or to join one.
inline constexpr const char* identityManager = "manager";
inline constexpr const char* identityMember = "member";

// Every path is below apiRoot; the client's base URL ends with it.
inline constexpr const char* apiRoot = "/api";
namespace path {
inline constexpr const char* health = "/health";
inline constexpr const char* session = "/session";
inline constexpr const char* login = "/login";
inline constexpr const char* registerAccount = "/register";
inline constexpr const char* logout = "/logout";
inline constexpr const char* groups = "/groups";
inline constexpr const char* teams = "/teams";      // and /teams/{id}
inline constexpr const char* members = "/members";  // below /teams/{id}, and /members/{userId}
inline constexpr const char* users = "/users";      // and /users/{id}
inline constexpr const char* changes = "/changes";  // below /teams/{id}: the team's records
inline constexpr const char* live = "/live";        // below /teams/{id}: the team's WebSocket
}  // namespace path

// The kinds of a team's shared records (src/sync/kinds.h holds their fields
// and rights).
namespace kind {
inline constexpr const char* project = "project";
inline constexpr const char* episode = "episode";
inline constexpr const char* stage = "stage";
inline constexpr const char* document = "document";
inline constexpr const char* line = "line";
inline constexpr const char* segment = "segment";
inline constexpr const char* glossary = "glossary";
inline constexpr const char* qc = "qc";
inline constexpr const char* preset = "preset";
inline constexpr const char* sourceJob = "sourceJob";
inline constexpr const char* muxJob = "muxJob";
}  // namespace kind

// The result of one operation of a change request.
namespace status {
inline constexpr const char* applied = "applied";
inline constexpr const char* duplicate = "duplicate";  // this client's op was applied before
inline constexpr const char* forbidden = "forbidden";  // no right to the kind's module
inline constexpr const char* invalid = "invalid";      // unknown kind or field, wrong type, missing link
}  // namespace status

// The query parameters of GET /teams/{id}/changes.
namespace query {
inline constexpr const char* after = "after";
inline constexpr const char* limit = "limit";
}  // namespace query

// Field names of the request and answer bodies.
namespace field {
// Every answer: {"ok": bool, "msg": text, "data": ...}.
inline constexpr const char* ok = "ok";
inline constexpr const char* msg = "msg";
inline constexpr const char* data = "data";

inline constexpr const char* token = "token";
inline constexpr const char* user = "user";
inline constexpr const char* id = "id";
inline constexpr const char* userId = "userId";
inline constexpr const char* username = "username";
inline constexpr const char* password = "password";
inline constexpr const char* currentPassword = "currentPassword";
inline constexpr const char* displayName = "displayName";
inline constexpr const char* identity = "identity";
inline constexpr const char* groupId = "groupId";
inline constexpr const char* groupName = "groupName";
inline constexpr const char* isAdmin = "isAdmin";
inline constexpr const char* perms = "perms";
inline constexpr const char* teamIds = "teamIds";
inline constexpr const char* teamRoles = "teamRoles";
inline constexpr const char* name = "name";
inline constexpr const char* ownerId = "ownerId";
inline constexpr const char* memberIds = "memberIds";
inline constexpr const char* members = "members";
inline constexpr const char* role = "role";
inline constexpr const char* createdAt = "createdAt";

// The change feed and change requests of a team's records.
inline constexpr const char* rev = "rev";
inline constexpr const char* more = "more";
inline constexpr const char* changes = "changes";
inline constexpr const char* kind = "kind";
inline constexpr const char* deleted = "deleted";
inline constexpr const char* fields = "fields";
inline constexpr const char* by = "by";
inline constexpr const char* at = "at";
inline constexpr const char* client = "client";
inline constexpr const char* ops = "ops";
inline constexpr const char* op = "op";
inline constexpr const char* set = "set";
inline constexpr const char* deleteRecord = "delete";
inline constexpr const char* base = "base";
inline constexpr const char* results = "results";
inline constexpr const char* status = "status";
inline constexpr const char* record = "record";
inline constexpr const char* overwrote = "overwrote";
inline constexpr const char* value = "value";
// Record fields beyond the state's own: the links and the sibling order.
inline constexpr const char* projectId = "projectId";
inline constexpr const char* episodeId = "episodeId";
inline constexpr const char* documentId = "documentId";
inline constexpr const char* order = "order";
}  // namespace field

}  // namespace qelvo::contract
