/*
 * Packs the account, its directory and its teams into one JSON text sealed under the device key,
 * and unpacks it with the readers that also serve the server's answers. The field names here tie
 * the two directions together.
 */
#include "kept_session.h"

#include "directory.h"
#include "records_json.h"

namespace qelvo::auth {

using nlohmann::json;

namespace {

constexpr const char* userField = "user";
constexpr const char* usersField = "users";
constexpr const char* teamsField = "teams";

}  // namespace

std::optional<std::string> sealKeptSession(const KeptSession& kept, const state::DeviceKey& key) {
    json users = json::array(), teams = json::array();
    for (const auto& user : kept.users) users.push_back(userToJson(user));
    for (const auto& team : kept.teams) teams.push_back(teamToJson(team));
    std::string plain =
        json{{userField, userToJson(kept.user)}, {usersField, users}, {teamsField, teams}}.dump();
    auto sealed = state::seal(plain, key);
    // Wiped before the result is looked at, so a failed seal leaves no plain text here either.
    state::wipeText(plain);
    return sealed;
}

std::optional<KeptSession> openKeptSession(std::string_view sealed, const state::DeviceKey& key) {
    auto plain = state::open(sealed, key);
    if (!plain) return std::nullopt;
    // Parsing does not throw: malformed text gives a value that is no object, its user reads with
    // an empty id, and the check below rejects it.
    const json value = json::parse(*plain, nullptr, false);
    state::wipeText(*plain);
    KeptSession kept{userFromJson(member(value, userField)), {}, teamsFromJson(member(value, teamsField))};
    if (kept.user.id.empty()) return std::nullopt;
    for (const auto& user : listOf(member(value, usersField))) kept.users.push_back(userFromJson(user));
    return kept;
}

}  // namespace qelvo::auth
