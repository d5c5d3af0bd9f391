/*
 * Checks form input and returns the message for the first broken rule, so the order of the tests
 * decides what the user sees. Names are judged after trimming, passwords exactly as typed.
 */
#include "account_rules.h"

#include "contract/account_name.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace qelvo::auth {

// The qualifier matters: without it the function would call itself.
bool isValidAccountName(std::string_view name) { return contract::isValidAccountName(text::trim(name)); }

bool isLongEnoughPassword(std::string_view password) { return text::characterCount(password) >= 6; }

std::optional<std::string> loginProblem(std::string_view username, std::string_view password) {
    // A username of spaces counts as empty, a password of spaces does not. Length is not checked
    // at sign-in.
    if (text::trim(username).empty() || password.empty()) return "请填写用户名与密码";
    return std::nullopt;
}

std::optional<std::string> registerProblem(const RegisterFields& fields) {
    if (!isValidAccountName(fields.username)) return contract::accountNameRuleText;
    if (!isLongEnoughPassword(fields.password)) return "密码至少 6 位";
    if (fields.confirmation != fields.password) return "两次输入的密码不一致";
    // The group id matters only to a member, the group name only to a manager.
    if (fields.identity == "member" && fields.groupId.empty()) return "请选择要加入的字幕组";
    if (fields.identity == "manager" && text::trim(fields.groupName).empty())
        return "请填写要创建的字幕组名称";
    return std::nullopt;
}

std::optional<std::string> passwordChangeProblem(std::string_view currentPassword,
                                                 std::string_view newPassword,
                                                 std::string_view confirmation) {
    if (currentPassword.empty()) return "请填写当前密码";
    if (!isLongEnoughPassword(newPassword)) return "新密码至少 6 位";
    // Compared last, so a new password that is too short is reported before a mismatch.
    if (confirmation != newPassword) return "两次输入的新密码不一致";
    return std::nullopt;
}

}  // namespace qelvo::auth
