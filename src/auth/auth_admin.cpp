// The account and team operations of the session holder.
#include "auth_provider.h"

#include "contract/contract.h"
#include "lib/text/trim.h"
#include "records_json.h"

#include <algorithm>

namespace qelvo::auth {

namespace field = contract::field;
namespace path = contract::path;

using nlohmann::json;

namespace {

// A slash inside an id is encoded as well, so the id "a/b" still makes one segment and names one
// team.
std::string teamPath(const std::string& teamId) {
    return std::string(path::teams) + "/" + pathSegment(teamId);
}

std::string userPath(const std::string& userId) {
    return std::string(path::users) + "/" + pathSegment(userId);
}

}  // namespace

// Shared course of the account and team operations: a guest is refused, others send the request
// and get its outcome through done. The refusal text is for guests and fallback for an error
// without a message; effect patches the session from the answer, while thenRefresh reloads it from
// the server.
void AuthProvider::run(Operation operation, Done done) {
    if (session_.isGuest) {
        answer(std::move(done), {false, operation.refusal, {}});
        return;
    }
    // Callers leave the token slot of their request empty, as it is filled here with the token
    // held at sending.
    operation.request.token = token_;
    api_.apiRequest(
        std::move(operation.request),
        guarded([this, fallback = operation.fallback, effect = std::move(operation.effect),
                 thenRefresh = operation.thenRefresh, done = std::move(done)](ApiOutcome outcome) {
            // A failed call leaves the session as it is: neither effect nor the reload runs.
            if (!outcome.ok) {
                const auto& message = outcome.error.message;
                done({false, message.empty() ? fallback : message, {}});
                return;
            }
            if (effect) {
                effect(outcome.data);
                notify();
            }
            // Read from the answer before the reload, because refresh passes nothing to its
            // callback.
            AuthResult result{true, {}, textOf(member(outcome.data, field::id))};
            if (!thenRefresh) {
                done(result);
                return;
            }
            // The answer waits for the reload; a failed reload leaves it ok.
            refresh([done, result] { done(result); });
        }));
}

// Sends just the fields set in changes: with only displayName set, the body holds that single key.
void AuthProvider::updateUser(const std::string& userId, const UserChanges& changes, Done done) {
    json body = json::object();
    if (changes.displayName) body[field::displayName] = *changes.displayName;
    if (changes.perms) body[field::perms] = *changes.perms;
    if (changes.isAdmin) body[field::isAdmin] = *changes.isAdmin;
    // An empty password counts as no change, and the current password is sent only along with a
    // new one.
    if (changes.password && !changes.password->empty()) {
        body[field::password] = *changes.password;
        if (changes.currentPassword) body[field::currentPassword] = *changes.currentPassword;
    }
    // The answer is read as the account record. The list entry is merged with it and the current
    // user, if it is the same account, is rebuilt from it, so no reload is needed.
    auto effect = [this, userId](const json& data) {
        for (auto& user : session_.users)
            if (user.id == userId) mergeUserJson(user, data);
        if (session_.current && session_.current->id == userId) session_.current = userFromJson(data);
    };
    run({"游客模式不能修改账号", "保存失败", {Method::Patch, userPath(userId), {}, std::move(body)}, effect},
        std::move(done));
}

void AuthProvider::removeUser(const std::string& userId, Done done) {
    // Erases by id, as the list may have been replaced while the request ran.
    auto effect = [this, userId](const json&) {
        std::erase_if(session_.users, [&](const User& user) { return user.id == userId; });
    };
    run({"游客模式不能删除账号", "删除失败", {Method::Delete, userPath(userId), {}, {}}, effect},
        std::move(done));
}

void AuthProvider::createTeam(const std::string& name, Done done) {
    run({"游客模式不能创建字幕组",
         "创建失败",
         {Method::Post, path::teams, {}, json{{field::name, std::string(text::trim(name))}}},
         {},
         true},
        std::move(done));
}

void AuthProvider::renameTeam(const std::string& teamId, const std::string& name, Done done) {
    // Trimmed once, so that the name sent and the name put into the session are the same text.
    const std::string newName(text::trim(name));
    auto effect = [this, teamId, newName](const json&) {
        for (auto& team : session_.teams)
            if (team.id == teamId) team.name = newName;
    };
    run({"游客模式不能改名",
         "改名失败",
         {Method::Patch, teamPath(teamId), {}, json{{field::name, newName}}},
         effect},
        std::move(done));
}

void AuthProvider::deleteTeam(const std::string& teamId, Done done) {
    // Reloads instead of erasing the team here, because loadDirectory builds the user list from
    // the teams too.
    run({"游客模式不能删除字幕组", "删除失败", {Method::Delete, teamPath(teamId), {}, {}}, {}, true},
        std::move(done));
}

void AuthProvider::addMember(const std::string& teamId, const std::string& userIdOrName, Done done) {
    const char* refusal = "游客模式不能调整成员";
    // Tested ahead of run, which would refuse as well, so that a guest who left the input empty
    // reads the guest refusal and not the request for a username.
    if (session_.isGuest) {
        answer(std::move(done), {false, refusal, {}});
        return;
    }
    // The input is an id of the directory or a typed name. Given a user with id "u7" and username
    // "mika", the input "u7" sends "mika"; " mika " matches no id and is sent trimmed.
    auto known = std::find_if(session_.users.begin(), session_.users.end(),
                              [&](const User& user) { return user.id == userIdOrName; });
    const std::string username =
        known != session_.users.end() ? known->username : std::string(text::trim(userIdOrName));
    if (username.empty()) {
        answer(std::move(done), {false, "请填写用户名", {}});
        return;
    }
    run({refusal,
         "添加失败",
         {Method::Post, teamPath(teamId) + path::members, {}, json{{field::username, username}}},
         {},
         true},
        std::move(done));
}

void AuthProvider::removeMember(const std::string& teamId, const std::string& userId, Done done) {
    run({"游客模式不能调整成员",
         "移除失败",
         {Method::Delete, teamPath(teamId) + path::members + "/" + pathSegment(userId), {}, {}},
         {},
         true},
        std::move(done));
}

void AuthProvider::setTeamOwner(const std::string& teamId, const std::string& userId, Done done) {
    run({"游客模式不能移交所有权",
         "移交失败",
         {Method::Patch, teamPath(teamId), {}, json{{field::ownerId, userId}}},
         {},
         true},
        std::move(done));
}

}  // namespace qelvo::auth
