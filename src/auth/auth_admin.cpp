// The account and team operations of the session holder.
#include "auth_provider.h"

#include "lib/subtitle/white_space.h"
#include "records_json.h"

#include <algorithm>

namespace qelvo::auth {

using nlohmann::json;

namespace {

std::string trimmed(const std::string& text) { return std::string(subtitle::trim(text)); }

std::string teamPath(const std::string& teamId) { return "/teams/" + pathSegment(teamId); }

}  // namespace

void AuthProvider::run(Operation operation, Done done) {
    if (session_.isGuest) {
        answer(std::move(done), {false, operation.refusal, {}});
        return;
    }
    operation.request.token = token_;
    api_.apiRequest(
        std::move(operation.request),
        guarded([this, fallback = operation.fallback, effect = std::move(operation.effect),
                 thenRefresh = operation.thenRefresh, done = std::move(done)](ApiOutcome outcome) {
            if (!outcome.ok) {
                const auto& message = outcome.error.message;
                done({false, message.empty() ? fallback : message, {}});
                return;
            }
            if (effect) {
                effect(outcome.data);
                notify();
            }
            AuthResult result{true, {}, textOf(member(outcome.data, "id"))};
            if (!thenRefresh) {
                done(result);
                return;
            }
            // The answer waits for the reload; a failed reload leaves it ok.
            refresh([done, result] { done(result); });
        }));
}

void AuthProvider::updateUser(const std::string& userId, const UserChanges& changes, Done done) {
    json body = json::object();
    if (changes.displayName) body["displayName"] = *changes.displayName;
    if (changes.perms) body["perms"] = *changes.perms;
    if (changes.isAdmin) body["isAdmin"] = *changes.isAdmin;
    if (changes.password && !changes.password->empty()) body["password"] = *changes.password;
    if (changes.currentPassword) body["currentPassword"] = *changes.currentPassword;
    auto effect = [this, userId](const json& data) {
        for (auto& user : session_.users)
            if (user.id == userId) mergeUserJson(user, data);
        if (session_.current && session_.current->id == userId) session_.current = userFromJson(data);
    };
    run({"游客模式不能修改账号",
         "保存失败",
         {Method::Patch, "/users/" + pathSegment(userId), {}, std::move(body)},
         effect},
        std::move(done));
}

void AuthProvider::removeUser(const std::string& userId, Done done) {
    auto effect = [this, userId](const json&) {
        std::erase_if(session_.users, [&](const User& user) { return user.id == userId; });
    };
    run({"游客模式不能删除账号",
         "删除失败",
         {Method::Delete, "/users/" + pathSegment(userId), {}, {}},
         effect},
        std::move(done));
}

void AuthProvider::createTeam(const std::string& name, Done done) {
    run({"游客模式不能创建字幕组",
         "创建失败",
         {Method::Post, "/teams", {}, json{{"name", trimmed(name)}}},
         {},
         true},
        std::move(done));
}

void AuthProvider::renameTeam(const std::string& teamId, const std::string& name, Done done) {
    const std::string newName = trimmed(name);
    auto effect = [this, teamId, newName](const json&) {
        for (auto& team : session_.teams)
            if (team.id == teamId) team.name = newName;
    };
    run({"游客模式不能改名",
         "改名失败",
         {Method::Patch, teamPath(teamId), {}, json{{"name", newName}}},
         effect},
        std::move(done));
}

void AuthProvider::deleteTeam(const std::string& teamId, Done done) {
    run({"游客模式不能删除字幕组", "删除失败", {Method::Delete, teamPath(teamId), {}, {}}, {}, true},
        std::move(done));
}

void AuthProvider::addMember(const std::string& teamId, const std::string& userIdOrName, Done done) {
    const char* refusal = "游客模式不能调整成员";
    if (session_.isGuest) {
        answer(std::move(done), {false, refusal, {}});
        return;
    }
    auto known = std::find_if(session_.users.begin(), session_.users.end(),
                              [&](const User& user) { return user.id == userIdOrName; });
    const std::string username = known != session_.users.end() ? known->username : trimmed(userIdOrName);
    if (username.empty()) {
        answer(std::move(done), {false, "请填写用户名", {}});
        return;
    }
    run({refusal,
         "添加失败",
         {Method::Post, teamPath(teamId) + "/members", {}, json{{"username", username}}},
         {},
         true},
        std::move(done));
}

void AuthProvider::removeMember(const std::string& teamId, const std::string& userId, Done done) {
    run({"游客模式不能调整成员",
         "移除失败",
         {Method::Delete, teamPath(teamId) + "/members/" + pathSegment(userId), {}, {}},
         {},
         true},
        std::move(done));
}

void AuthProvider::setTeamOwner(const std::string& teamId, const std::string& userId, Done done) {
    run({"游客模式不能移交所有权",
         "移交失败",
         {Method::Patch, teamPath(teamId), {}, json{{"ownerId", userId}}},
         {},
         true},
        std::move(done));
}

}  // namespace qelvo::auth
