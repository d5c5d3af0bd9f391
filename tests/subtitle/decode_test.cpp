#include <gtest/gtest.h>

#include "lib/subtitle/decode.h"

namespace qelvo::subtitle {
namespace {

TEST(Decode, Readings) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain UTF-8", "1\n你好", "1\n你好"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF[Script]", "[Script]"},
        {"two marks, both dropped", "\xEF\xBB\xBF\xEF\xBB\xBFx", "x"},
        {"GBK text", "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7", "你好，世界"},
        {"GB18030 four-byte code", "\x81\x30\x81\x30", "\u0080"},
        {"GB18030 mark dropped", "\x84\x31\x95\x33\xC4\xE3", "你"},
        {"a real U+FFFD sends the bytes to GB18030", "\xEF\xBF\xBD", "\u951F\uFFFD"},
        {"cut-off GBK pair", "a\xC4", "a\uFFFD"},
        {"bytes neither reading knows", "\xFF\x80", "\uFFFD\uFFFD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeSubtitleBytes(c.bytes), c.text) << c.name;
}

TEST(Decode, Utf8ReplacesEachBrokenPart) {
    struct Case {
        std::string bytes;
        std::string text;
        bool clean;
    };
    const Case cases[] = {
        {"a\xE4\xBD", "a\uFFFD", false},                // cut-off sequence: one replacement
        {"\xC0\xAF", "\uFFFD\uFFFD", false},            // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", false},  // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"\xF0\x9F\x98\x80", "\U0001F600", true},
        {"\xEF\xBF\xBD", "\uFFFD", false},
    };
    for (const auto& c : cases) {
        bool clean = !c.clean;
        EXPECT_EQ(decodeUtf8(c.bytes, &clean), c.text);
        EXPECT_EQ(clean, c.clean);
    }
}

}  // namespace
}  // namespace qelvo::subtitle
