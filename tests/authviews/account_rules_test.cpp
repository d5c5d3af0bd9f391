// The account forms' checks as tables of cases.
#include "auth/account_rules.h"

#include "../common/account_names.h"

#include <gtest/gtest.h>

namespace qelvo::auth {
namespace {

TEST(AccountRules, AccountNames) {
    for (const auto& c : ::qelvo::testing::accountNameCases())
        EXPECT_EQ(isValidAccountName(c.name), c.valid) << c.name;
    // The forms trim what was typed before checking it.
    EXPECT_TRUE(isValidAccountName(" ab "));
}

// The rules run in a fixed order: name, password length, confirmation, then the team. The first
// row breaks all of them and must report the name. Six spaces pass as a password, since passwords
// are not trimmed, but a new team's name made of blanks counts as missing. Members need a team to
// join and managers a name for the one they create.
TEST(AccountRules, RegistrationReportsTheFirstBrokenRule) {
    const std::string nameRule = "用户名需 2–24 位，仅限中英文、数字、下划线";
    struct Case {
        RegisterFields fields;
        std::optional<std::string> problem;
    } cases[] = {
        {{"a", "1", "2", "member", "", ""}, nameRule},
        {{"ab", "12345", "x", "member", "", ""}, "密码至少 6 位"},
        {{"ab", "密码六个字符", "x", "member", "", ""}, "两次输入的密码不一致"},
        {{"ab", "      ", "      ", "member", "", ""}, "请选择要加入的字幕组"},
        {{"ab", "123456", "123456", "member", "t_1", ""}, std::nullopt},
        {{"ab", "123456", "123456", "manager", "", " \t "}, "请填写要创建的字幕组名称"},
        {{"ab", "123456", "123456", "manager", "t_1", " 新组 "}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(registerProblem(c.fields), c.problem) << c.fields.username;
}

// A user name of blanks counts as empty, while a single space is accepted as a password.
TEST(AccountRules, LoginAndPasswordChange) {
    EXPECT_EQ(loginProblem("  ", "x"), "请填写用户名与密码");
    EXPECT_EQ(loginProblem("admin", ""), "请填写用户名与密码");
    EXPECT_EQ(loginProblem("admin", " "), std::nullopt);

    struct Case {
        std::string current, next, confirmation;
        std::optional<std::string> problem;
    } cases[] = {
        {"", "12345", "x", "请填写当前密码"},
        {"old", "12345", "x", "新密码至少 6 位"},
        {"old", "123456", "123457", "两次输入的新密码不一致"},
        {"old", "123456", "123456", std::nullopt},
    };
    // The first row breaks all three rules and reports the missing current password; each later
    // row mends one more, so the order of the checks is tested along with their texts.
    for (const auto& c : cases)
        EXPECT_EQ(passwordChangeProblem(c.current, c.next, c.confirmation), c.problem);
}

}  // namespace
}  // namespace qelvo::auth
