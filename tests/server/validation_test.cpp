/*
 * Checks the rules for account names, passwords, name keys and plain text by calling the functions
 * directly, with no server; the account names come from a table of cases with the expected
 * verdicts.
 */
#include "validation.h"

#include "contract/account_name.h"

#include "../common/account_names.h"

#include <gtest/gtest.h>

namespace qelvo::server {
namespace {

TEST(Validation, AccountNames) {
    for (const auto& c : ::qelvo::testing::accountNameCases())
        EXPECT_EQ(contract::isValidAccountName(c.name), c.valid) << c.name;
}

TEST(Validation, PasswordsCountCharactersNotBytes) {
    // Six characters are enough, and spaces count: a password is not trimmed.
    EXPECT_TRUE(isValidPassword("      "));
    EXPECT_FALSE(isValidPassword("12345"));
    EXPECT_TRUE(isValidPassword("密码密码密码"));
    EXPECT_FALSE(isValidPassword("密码密码密"));  // 15 bytes, 5 characters
    EXPECT_FALSE(isValidPassword(std::string(257, 'x')));
}

TEST(Validation, TrimmingAndNameKeys) {
    EXPECT_EQ(nameKey(" \t甲组\xE3\x80\x80 "), "甲组");  // U+3000 counts as space, as in the client
    EXPECT_EQ(nameKey("   "), "");
    EXPECT_EQ(nameKey("  Tarnel字幕组 "), "tarnel字幕组");
    EXPECT_EQ(nameKey("ALPHA"), nameKey("alpha"));
    // The limit counts characters, not bytes: these 3 characters take 9 bytes.
    EXPECT_TRUE(isPlainText("字幕组", 3));
    EXPECT_FALSE(isPlainText("字幕组", 2));
    EXPECT_FALSE(isPlainText("a\nb", 40));
    EXPECT_FALSE(isPlainText("\xC0\x80", 40));                // overlong encoding
    EXPECT_EQ(codePointCount("\xED\xA0\x80"), std::nullopt);  // a surrogate
}

}  // namespace
}  // namespace qelvo::server
