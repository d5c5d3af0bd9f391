// Subtitle groups (teams) and their members.
#include "contract/contract.h"
#include "fields.h"
#include "lib/text/trim.h"
#include "live_notices.h"
#include "service.h"
#include "validation.h"
#include "views.h"

#include <algorithm>

namespace qelvo::server {

namespace field = contract::field;

using nlohmann::json;

namespace {

// The trimmed group name, or a BadRequest.
std::string checkedTeamName(const std::string& typed) {
    // The checks run on the trimmed name and that same name is returned, so a name of nothing but
    // spaces counts as missing and outer spaces do not use up the length.
    std::string name(text::trim(typed));
    if (name.empty()) throw BadRequest{"请填写字幕组名称"};
    if (!isPlainText(name, maxGroupNameChars)) throw BadRequest{"字幕组名称最多 40 个字符，且不能含控制字符"};
    return name;
}

}  // namespace

// Returns nothing when the caller may go on, else the refusal that the calling method hands
// straight back. `ownerOnly` shuts out the team's own administrators; a system administrator
// passes either way, even without being a member.
std::optional<Reply> Service::checkTeamManager(const Caller& caller, const std::string& teamId,
                                               bool ownerOnly) {
    const auto access = repo_.teamAccess(teamId, caller.user.id);
    if (!access.exists) return refusal(404, "字幕组不存在");
    if (caller.user.isAdmin || access.role == roleOwner || (!ownerOnly && access.role == roleAdmin))
        return std::nullopt;
    if (ownerOnly) return refusal(403, "只有所有者或系统管理员能删除字幕组");
    return refusal(403, "只有系统管理员或该组的所有者 / 管理员可以管理这个组");
}

Reply Service::teams(const Caller& caller) {
    // A system administrator asks without a filter, anyone else with their own id as the member to
    // filter by.
    const auto memberFilter = caller.user.isAdmin ? std::nullopt : std::optional<std::string>(caller.user.id);
    return successText(teamsText(repo_.teams(memberFilter)));
}

Reply Service::createTeam(const Caller& caller, const json& body) {
    requireObject(body);
    // A missing name becomes empty text and so gets the same message as a blank one.
    const std::string name = checkedTeamName(textField(body, field::name).value_or(""));
    std::string teamId;
    // The repository fills in `teamId`, which the audit entry and the answer below need, so both
    // come after the Ok case.
    switch (repo_.createTeam(name, caller.user.id, now_(), teamId)) {
        case Outcome::Ok:
            break;
        case Outcome::TeamNameTaken:
            return refusal(409, "字幕组名称已被占用，请换一个");
        default:
            return refusal(409, "创建失败");
    }
    audit(caller, "team.create", teamId, {{"name", name}});
    return success({{field::id, teamId}});
}

// Takes a new name, a new owner or both. Everything that can be judged from the body alone is
// checked before the permission lookup and before the first write. The name goes first, and each
// step is audited right after it succeeds, so a rename has its entry even when the transfer after
// it is refused.
Reply Service::updateTeam(const Caller& caller, const std::string& teamId, const json& body) {
    requireObject(body);
    const auto name = textField(body, field::name);
    const auto ownerId = textField(body, field::ownerId);
    if (!name && !ownerId) return refusal(400, "请提供新的组名或新的所有者");
    // Throws on a bad name while nothing has been written yet; without a name in the body the
    // empty text is not used.
    const std::string newName = name ? checkedTeamName(*name) : std::string();
    if (ownerId && ownerId->empty()) return refusal(400, "请指定新的所有者");
    // Text that is no id cannot belong to a member, so it gets the answer of the NotMember case
    // without a repository call.
    if (ownerId && !isIdText(*ownerId)) return refusal(409, "只能把所有权移交给本组成员");
    if (auto refused = checkTeamManager(caller, teamId, false)) return *refused;
    if (name) {
        switch (repo_.renameTeam(teamId, newName)) {
            case Outcome::Ok:
                break;
            case Outcome::NotFound:
                return refusal(404, "字幕组不存在");
            case Outcome::TeamNameTaken:
                return refusal(409, "字幕组名称已被占用，请换一个");
            default:
                return refusal(409, "改名失败");
        }
        audit(caller, "team.rename", teamId, {{"name", newName}});
    }
    if (ownerId) {
        switch (repo_.transferOwnership(teamId, *ownerId)) {
            case Outcome::Ok:
                break;
            case Outcome::NotFound:
                return refusal(404, "字幕组不存在");
            case Outcome::NotMember:
                return refusal(409, "只能把所有权移交给本组成员");
            default:
                return refusal(409, "移交失败");
        }
        audit(caller, "team.transfer", teamId, {{"ownerId", *ownerId}});
    }
    return success();
}

Reply Service::deleteTeam(const Caller& caller, const std::string& teamId) {
    // `true` limits this to the owner and system administrators; the other changes to a team pass
    // false.
    if (auto refused = checkTeamManager(caller, teamId, true)) return *refused;
    // Whatever the repository reports other than Ok is answered as a missing team, for instance
    // when another request deleted it after the check above.
    if (repo_.deleteTeam(teamId) != Outcome::Ok) return refusal(404, "字幕组不存在");
    // Told only once the deletion has succeeded, so no listener hears of a deletion that was
    // refused.
    notices_.teamDeleted(teamId);
    audit(caller, "team.delete", teamId, json::object());
    return success();
}

Reply Service::addMember(const Caller& caller, const std::string& teamId, const json& body) {
    requireObject(body);
    const std::string username(text::trim(textField(body, field::username).value_or("")));
    if (username.empty()) return refusal(400, "请填写用户名");
    // A name that fails this check is answered as an unknown account without a lookup, and unlike
    // in the UserMissing case it is not repeated in the message.
    if (!isPlainText(username, 64)) return refusal(404, "找不到这个账号，对方需先在本站注册");
    if (auto refused = checkTeamManager(caller, teamId, false)) return *refused;
    std::string userId;
    // The account is looked up by the key form of the typed name; `userId` comes back from the
    // call and is what the audit entry records.
    switch (repo_.addMember(teamId, nameKey(username), userId)) {
        case Outcome::Ok:
            break;
        case Outcome::NotFound:
            return refusal(404, "字幕组不存在");
        case Outcome::UserMissing:
            return refusal(404, "找不到账号「" + username + "」，对方需先在本站注册");
        case Outcome::AlreadyMember:
            return refusal(409, "该账号已在组内");
        default:
            return refusal(409, "添加失败");
    }
    audit(caller, "team.member.add", teamId, {{"userId", userId}});
    return success();
}

// Needs a manager of the team even when `userId` is the caller's own, so a plain member cannot
// leave through this method.
Reply Service::removeMember(const Caller& caller, const std::string& teamId, const std::string& userId) {
    if (auto refused = checkTeamManager(caller, teamId, false)) return *refused;
    switch (repo_.removeMember(teamId, userId)) {
        case Outcome::Ok:
            break;
        case Outcome::NotFound:
            return refusal(404, "字幕组不存在");
        case Outcome::NotMember:
            return refusal(404, "该账号不在组内");
        // An owner has to hand the team over with updateTeam first; then the former owner can be
        // removed.
        case Outcome::OwnerCannotLeave:
            return refusal(409, "不能移出所有者，请先移交所有权");
        default:
            return refusal(409, "移除失败");
    }
    // Follows the successful removal, so that a refused one leaves the member's live updates
    // alone.
    notices_.memberRemoved(teamId, userId);
    audit(caller, "team.member.remove", teamId, {{"userId", userId}});
    return success();
}

// Only decides whether the caller may listen, by the same rule as changes(): a member or a system
// administrator. Nothing is opened or registered here, and success carries no data.
Reply Service::openLive(const Caller& caller, const std::string& teamId) {
    const auto access = repo_.teamAccess(teamId, caller.user.id);
    if (!access.exists) return refusal(404, "字幕组不存在");
    if (access.role.empty() && !caller.user.isAdmin) return refusal(403, "只有该组成员可以接收组内更新");
    return success();
}

}  // namespace qelvo::server
