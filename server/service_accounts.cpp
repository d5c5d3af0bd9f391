// Sign-in, registration and accounts.
#include "contract/account_name.h"
#include "contract/contract.h"
#include "fields.h"
#include "lib/text/trim.h"
#include "live_notices.h"
#include "security.h"
#include "service.h"
#include "validation.h"
#include "views.h"

#include <algorithm>
#include <iostream>

namespace qelvo::server {

namespace field = contract::field;

using nlohmann::json;

namespace {

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Minutes are rounded up so that nobody is told to come back too early: 59 stays 59 seconds, 60
// gives 1 minute, 61 gives (61 + 59) / 60 = 2 minutes.
std::string waitText(std::chrono::seconds wait) {
    const auto seconds = wait.count();
    if (seconds < 60) return std::to_string(seconds) + " 秒";
    return std::to_string((seconds + 59) / 60) + " 分钟";
}

// The display name as stored: trimmed, the login name when left empty.
std::string checkedDisplayName(const std::string& typed, const std::string& username) {
    // Trimmed before the check, so surrounding blanks don't count towards the limit; a name of
    // blanks only ends up as the login name.
    const std::string name(text::trim(typed));
    if (!isPlainText(name, maxDisplayNameChars)) throw BadRequest{"显示名最多 24 个字符，且不能含控制字符"};
    return name.empty() ? username : name;
}

// A 429 telling how long to wait.
Reply tooFrequent(const std::string& what, std::chrono::seconds wait) {
    // The text carries the rounded wait, while retryAfterSeconds keeps the exact seconds.
    Reply reply = refusal(429, what + "，请 " + waitText(wait) + "后再试");
    reply.retryAfterSeconds = static_cast<int>(wait.count());
    return reply;
}

void checkPassword(const std::string& password) {
    if (!isValidPassword(password))
        throw BadRequest{codePointCount(password).value_or(0) > 6 ? "密码不能超过 256 位" : "密码至少 6 位"};
}

}  // namespace

// An empty `now` falls back to the system clock, since calling an empty std::function would throw.
// Both throttles get the same limits but count separately, so registrations don't use up login
// attempts.
Service::Service(Repository& repo, ServiceSettings settings, LiveNotices& notices, WallClock now)
    : repo_(repo),
      settings_(settings),
      notices_(notices),
      now_(now ? std::move(now) : WallClock(systemNow)),
      throttle_(settings.throttle),
      registrations_(settings.throttle) {}

// Looks the token up by its digest, the only form signIn stores. The current time goes along so
// that the repository can judge expiry; whatever makes the lookup come back empty gets the same
// 401.
std::variant<Caller, Reply> Service::authenticate(const std::string& token) {
    if (token.empty()) return refusal(401, "请先登录");
    const std::string digest = tokenDigest(token);
    auto user = repo_.userByToken(digest, now_());
    if (!user) return refusal(401, "登录已失效，请重新登录");
    // The digest stays with the caller because logout and updateUser need it to tell this session
    // from the account's others.
    return Caller{std::move(*user), digest};
}

Reply Service::health() {
    // A false answer and an exception both end in the 503 below; the exception's text goes only to
    // stderr, not to the client.
    try {
        if (repo_.healthy()) return success({{"status", "ok"}, {"version", QELVO_VERSION}});
    } catch (const std::exception& e) {
        std::cerr << "qelvo-server: health check failed: " << e.what() << '\n';
    }
    return refusal(503, "数据库暂时不可用，请稍后再试");
}

Reply Service::session(const Caller& caller) { return success({{field::user, userJson(caller.user)}}); }

// Shared last step of login and registration. The plain token leaves in this reply only; the
// database gets its digest and the expiry in milliseconds, by default now + 2,592,000,000 (30
// days).
Reply Service::signIn(const std::string& userId) {
    const std::string token = newToken();
    const auto now = now_();
    const auto lifetime =
        std::chrono::duration_cast<std::chrono::milliseconds>(settings_.tokenLifetime).count();
    repo_.storeToken(tokenDigest(token), userId, now, now + lifetime);
    // Read after the token is stored: the account may have been deleted since the caller checked
    // it, and then the token is not handed out.
    auto user = repo_.user(userId);
    if (!user) return refusal(409, "账号已被删除");
    return success({{field::token, token}, {field::user, userJson(*user)}});
}

Reply Service::login(const json& body, const std::string& address) {
    requireObject(body);
    const std::string username(text::trim(textField(body, field::username).value_or("")));
    const std::string password = textField(body, field::password).value_or("");
    if (username.empty() || password.empty()) return refusal(400, "请填写用户名与密码");
    // The throttle and the credentials lookup use the same key, so spellings that nameKey maps
    // together share one failure count.
    const std::string account = nameKey(username);
    const auto clock = LoginThrottle::Clock::now();
    // Comes before any hashing, so a throttled attempt costs neither a hash slot nor a database
    // query.
    if (const auto wait = throttle_.retryAfter(account, address, clock); wait.count() > 0)
        return tooFrequent("登录尝试过于频繁", wait);
    // A name that is too long or not plain text skips the database but still takes the dummy path,
    // ending in the same 401 as an unknown name.
    const auto credentials = isPlainText(username, 64) ? repo_.credentials(account) : std::nullopt;
    bool valid = false;
    if (credentials)
        valid = verifyPassword(password, credentials->passwordHash);
    else
        verifyDummyPassword(password);
    if (!valid) {
        throttle_.recordFailure(account, address, clock);
        return refusal(401, "用户名或密码错误");
    }
    throttle_.recordSuccess(account);
    // `valid` can be true only when credentials were found, so the dereference holds.
    return signIn(credentials->userId);
}

// Checks run from cheap to expensive: field rules first, then the address throttle, then the
// password hash and the database. Whether the names are free and the team exists is decided by the
// repository's outcome, not beforehand.
Reply Service::registerAccount(const json& body, const std::string& address) {
    requireObject(body);
    const std::string username(text::trim(textField(body, field::username).value_or("")));
    if (!contract::isValidAccountName(username)) return refusal(400, contract::accountNameRuleText);
    const std::string password = textField(body, field::password).value_or("");
    checkPassword(password);
    const std::string displayName =
        checkedDisplayName(textField(body, field::displayName).value_or(""), username);
    const std::string identity = textField(body, field::identity).value_or("");
    // Either createTeam with teamName or teamId alone is filled in, depending on the identity; any
    // other identity is refused.
    RegistrationTarget target;
    if (identity == contract::identityManager) {
        target.createTeam = true;
        target.teamName = std::string(text::trim(textField(body, field::groupName).value_or("")));
        if (target.teamName.empty()) return refusal(400, "请填写要创建的字幕组名称");
        if (!isPlainText(target.teamName, maxGroupNameChars))
            return refusal(400, "字幕组名称最多 40 个字符，且不能含控制字符");
    } else if (identity == contract::identityMember) {
        target.teamId = textField(body, field::groupId).value_or("");
        if (target.teamId.empty()) return refusal(400, "请选择要加入的字幕组");
        // A malformed id gets the same answer as a team that does not exist, without asking the
        // database.
        if (!isIdText(target.teamId)) return refusal(404, "要加入的字幕组不存在，请重新选择");
    } else {
        return refusal(400, "请选择身份：组成员或组管理");
    }
    // Each registration costs a password hash and creates an account: limited per address.
    const auto clock = LoginThrottle::Clock::now();
    // The account is left empty so that only the address is counted.
    if (const auto wait = registrations_.retryAfter({}, address, clock); wait.count() > 0)
        return tooFrequent("操作过于频繁", wait);
    // Recorded before the outcome is known: each attempt that gets this far counts, successful or
    // not, while input refused above does not.
    registrations_.recordFailure({}, address, clock);

    std::string userId;
    // userId is filled by the call and is used only after Ok.
    switch (repo_.registerAccount({username, displayName, hashPassword(password)}, target, now_(), userId)) {
        case Outcome::Ok:
            break;
        case Outcome::UsernameTaken:
            return refusal(409, "该用户名已被注册，请换一个");
        case Outcome::TeamNameTaken:
            return refusal(409, "字幕组名称已被占用，请换一个");
        case Outcome::NotFound:
            return refusal(404, "要加入的字幕组不存在，请重新选择");
        default:
            return refusal(409, "注册失败");
    }
    return signIn(userId);
}

Reply Service::logout(const Caller& caller) {
    // Ends this session only; tokens from the account's other sign-ins stay valid.
    repo_.revokeToken(caller.tokenDigest);
    return success();
}

Reply Service::groups() {
    json list = json::array();
    for (const auto& group : repo_.groups()) list.push_back(groupJson(group));
    return success(std::move(list));
}

Reply Service::users(const Caller& caller) {
    if (!caller.user.isAdmin) return refusal(403, "只有系统管理员可以查看全部账号");
    json list = json::array();
    for (const auto& user : repo_.users()) list.push_back(userJson(user));
    return success(std::move(list));
}

// A password guess like a login's: throttled and counted the same way.
std::optional<Reply> Service::checkCurrentPassword(const Caller& caller, const json& body,
                                                   const std::string& address) {
    const auto current = textField(body, field::currentPassword).value_or("");
    if (current.empty()) return refusal(403, "修改自己的密码需要填写当前密码");
    const std::string account = nameKey(caller.user.username);
    const auto clock = LoginThrottle::Clock::now();
    // Uses the same throttle and key as login, so wrong guesses here also count against signing
    // in, and the other way round.
    if (const auto wait = throttle_.retryAfter(account, address, clock); wait.count() > 0)
        return tooFrequent("密码尝试过于频繁", wait);
    const auto credentials = repo_.credentials(account);
    // The credentials are found by name, so the id is compared too: should the name now belong to
    // another account, that account's password must not pass. The hash is checked last, only once
    // the id matches.
    if (!credentials || credentials->userId != caller.user.id ||
        !verifyPassword(current, credentials->passwordHash)) {
        throttle_.recordFailure(account, address, clock);
        return refusal(403, "当前密码不正确");
    }
    throttle_.recordSuccess(account);
    return std::nullopt;
}

// Collects every requested change in `changes` and writes them with one repository call, so a bad
// field refuses the request before anything is stored. Session, notice and audit steps follow only
// after Ok.
Reply Service::updateUser(const Caller& caller, const std::string& userId, const json& body,
                          const std::string& address) {
    requireObject(body);
    const bool self = caller.user.id == userId;
    if (!self && !caller.user.isAdmin) return refusal(403, "只能修改自己的账号");
    const auto target = repo_.user(userId);
    if (!target) return refusal(404, "账号不存在");

    UserChanges changes;
    // Becomes the audit entry; it notes that the password changed, never the password or its hash.
    json detail = json::object();
    if (const auto name = textField(body, field::displayName)) {
        changes.displayName = checkedDisplayName(*name, target->username);
        detail["displayName"] = *changes.displayName;
    }
    // An absent or empty password leaves the current one in place.
    if (const auto password = textField(body, field::password); password && !password->empty()) {
        checkPassword(*password);
        // A borrowed session must not be enough to take the account over.
        if (self)
            if (auto refused = checkCurrentPassword(caller, body, address)) return *refused;
        changes.passwordHash = hashPassword(*password);
        detail["password"] = "changed";
    }
    changes.isAdmin = boolField(body, field::isAdmin);
    // Null is treated like an absent field. Modules not named end up in neither mask and keep
    // their setting: with bits 1 and 4, {a: true, b: false} gives permsGranted 1 and permsRevoked
    // 4.
    if (const auto it = body.find(field::perms); it != body.end() && !it->is_null()) {
        if (!it->is_object()) throw BadRequest{"「perms」的格式不正确"};
        for (const auto& [key, value] : it->items()) {
            const std::uint32_t bit = contract::moduleBit(key);
            if (bit == 0) throw BadRequest{"未知的模块：" + key};
            if (!value.is_boolean()) throw BadRequest{"「perms」的格式不正确"};
            (value.get<bool>() ? changes.permsGranted : changes.permsRevoked) |= bit;
        }
        detail["perms"] = *it;
    }
    // Tests whether isAdmin was sent, not its value: a non-admin sending false is refused as well.
    if ((changes.isAdmin || changes.permsGranted || changes.permsRevoked) && !caller.user.isAdmin)
        return refusal(403, "只有系统管理员可以分配权限或管理员身份");
    if (changes.isAdmin) detail["isAdmin"] = *changes.isAdmin;

    switch (repo_.updateUser(userId, changes)) {
        case Outcome::Ok:
            break;
        case Outcome::NotFound:
            return refusal(404, "账号不存在");
        case Outcome::LastAdmin:
            return refusal(409, "至少保留一名管理员");
        default:
            return refusal(409, "保存失败");
    }
    // A new password ends every other session of the account; the caller's own stays.
    if (changes.passwordHash) repo_.revokeTokens(userId, self ? caller.tokenDigest : std::string());
    // True only when isAdmin was sent as false, as an unset optional does not equal false.
    // `target` was read before the update, so it still shows the former role, and an account that
    // was no administrator triggers no notice.
    if (changes.isAdmin == false && target->isAdmin) notices_.accountRestricted(userId);
    // Changing one's own name or password is not audited; an administrator's change to another
    // account always is.
    if (!self || changes.isAdmin || changes.permsGranted || changes.permsRevoked)
        audit(caller, "user.update", userId, detail);
    // Read again so that the answer shows what is stored; the account may be gone by now.
    const auto updated = repo_.user(userId);
    if (!updated) return refusal(404, "账号不存在");
    return success(userJson(*updated));
}

Reply Service::deleteUser(const Caller& caller, const std::string& userId) {
    if (!caller.user.isAdmin) return refusal(403, "只有系统管理员可以删除账号");
    // With this check an administrator cannot delete the account they are using; the LastAdmin
    // outcome below covers the rest.
    if (caller.user.id == userId) return refusal(409, "不能删除当前登录的账号");
    switch (repo_.deleteUser(userId)) {
        case Outcome::Ok:
            break;
        case Outcome::NotFound:
            return refusal(404, "账号不存在");
        case Outcome::LastAdmin:
            return refusal(409, "至少保留一名管理员");
        default:
            return refusal(409, "删除失败");
    }
    // Sent only after the deletion succeeded, so a refused one leaves the user's live access
    // alone.
    notices_.accountRestricted(userId);
    audit(caller, "user.delete", userId, json::object());
    return success();
}

// Invalid UTF-8 in the detail is replaced instead of making dump throw, because by now the change
// is already stored and an exception would report it as failed.
void Service::audit(const Caller& caller, std::string_view action, const std::string& target,
                    const json& detail) {
    repo_.audit(caller.user.id, action, target, detail.dump(-1, ' ', false, json::error_handler_t::replace),
                now_());
}

}  // namespace qelvo::server
