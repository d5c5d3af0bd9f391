#include "validation.h"

#include <gtest/gtest.h>

namespace qelvo::server {
namespace {

TEST(Validation, AccountNames) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"ab", true},
        {"a", false},
        {std::string(24, 'a'), true},
        {std::string(25, 'a'), false},
        {"Xiao_Lin_01", true},
        {"小林", true},
        {"一龥", true},            // U+4E00 and U+9FA5, the ends of the range
        {"\xE9\xBE\xA6x", false},  // U+9FA6, just past it
        {"a-b", false},
        {"a b", false},
        {"ab\xff", false},
        {"林\xE3\x80\x80", false},  // ideographic space inside
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUsername(c.name), c.valid) << c.name;
}

TEST(Validation, PasswordsCountCharactersNotBytes) {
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
    EXPECT_TRUE(isPlainText("字幕组", 3));
    EXPECT_FALSE(isPlainText("字幕组", 2));
    EXPECT_FALSE(isPlainText("a\nb", 40));
    EXPECT_FALSE(isPlainText("\xC0\x80", 40));                // overlong encoding
    EXPECT_EQ(codePointCount("\xED\xA0\x80"), std::nullopt);  // a surrogate
}

}  // namespace
}  // namespace qelvo::server
