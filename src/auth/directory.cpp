/*
 * Flattens the server's team list into one user entry per id: each member met either opens an
 * entry or adds the team and role to the one already there. The account list can then be laid over
 * that result, where an account takes the place of the whole entry with its id. Mistyped input
 * reads as empty lists and texts, so a bad answer yields fewer or emptier entries instead of an
 * exception.
 */
#include "directory.h"

#include "contract/contract.h"
#include "records_json.h"

#include <algorithm>

namespace qelvo::auth {

namespace field = contract::field;

using nlohmann::json;

namespace {

// The pointer leads into the vector, so it holds only until the next push_back.
User* findUser(std::vector<User>& users, const std::string& id) {
    auto it = std::find_if(users.begin(), users.end(), [&](const User& user) { return user.id == id; });
    return it == users.end() ? nullptr : &*it;
}

}  // namespace

std::vector<User> directoryFromTeams(const json& teams) {
    std::vector<User> users;
    for (const auto& team : listOf(teams)) {
        const std::string teamId = textOf(member(team, field::id));
        for (const auto& entry : listOf(member(team, field::members))) {
            const std::string id = textOf(member(entry, field::id));
            const std::string role = textOf(member(entry, field::role));
            User* user = findUser(users, id);
            if (!user) {
                users.push_back({id,
                                 textOf(member(entry, field::username)),
                                 textOf(member(entry, field::displayName)),
                                 false,
                                 {},
                                 {},
                                 {}});
                user = &users.back();
            }
            // A member of "a" and then "b" ends with teamIds {a, b} and one role under each id.
            user->teamIds.push_back(teamId);
            user->teamRoles[teamId] = role;
        }
    }
    return users;
}

void mergeAccounts(std::vector<User>& directory, const json& users) {
    for (const auto& entry : listOf(users)) {
        User user = userFromJson(entry);
        if (User* existing = findUser(directory, user.id))
            *existing = std::move(user);
        else
            directory.push_back(std::move(user));
    }
}

std::vector<Team> teamsFromJson(const json& teams) {
    std::vector<Team> out;
    for (const auto& team : listOf(teams)) out.push_back(teamFromJson(team));
    return out;
}

}  // namespace qelvo::auth
