/*
 * Tests the string helpers for UTF-8, ASCII case, JSON strings and trimming, mostly with tables of
 * exact bytes. Much of the input is deliberately broken UTF-8, because the helpers take raw bytes
 * and must give a defined result for them. `codePoints` is tested on its own and then used in the
 * JSON test to tell which inputs must survive a round trip.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "lib/text/ascii_case.h"
#include "lib/text/json_string.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace qelvo::text {
namespace {

TEST(Utf8, SequencesAndTheirBrokenParts) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        // For a broken sequence this counts the bytes that could still have begun a character.
        // "\xE4\xBD" gives 2, but "\xE0\x9F\xBF" gives 1, since 9F may not follow E0.
        std::size_t length;
    };
    const Case cases[] = {
        {"ASCII", "a", true, 1},
        {"two bytes", "\u00E9", true, 2},
        {"three bytes", "字", true, 3},
        {"four bytes", "\U0001F600", true, 4},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, 4},
        {"lone continuation byte", "\x80", false, 1},
        {"overlong two bytes", "\xC0\xAF", false, 1},
        {"overlong three bytes", "\xE0\x9F\xBF", false, 1},
        {"surrogate", "\xED\xA0\x80", false, 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, 1},
        {"F5 never starts a character", "\xF5\x80\x80\x80", false, 1},
        {"cut off after two of three", "\xE4\xBD", false, 2},
        {"cut off after three of four", "\xF0\x9F\x98", false, 3},
        {"broken by ASCII", "\xE4\xBDx", false, 2},
    };
    for (const auto& c : cases) {
        const Utf8Sequence sequence = utf8SequenceAt(c.bytes, 0);
        EXPECT_EQ(sequence.valid, c.valid) << c.name;
        EXPECT_EQ(sequence.length, c.length) << c.name;
    }
}

TEST(Utf8, CodePoints) {
    EXPECT_EQ(codePoints("a字\U0001F600\u00E9"), std::u32string(U"a字\U0001F600\u00E9"));
    // Empty text is well-formed and gives an empty string, which is different from the `nullopt`
    // that a single bad sequence causes for the whole input.
    EXPECT_EQ(codePoints(""), std::u32string());
    EXPECT_EQ(codePoints("\xED\xA0\x80"), std::nullopt);  // a surrogate
    EXPECT_EQ(codePoints("ok\xC0\x80"), std::nullopt);    // an overlong NUL
    EXPECT_EQ(codePoints("ok\xE5"), std::nullopt);        // cut off
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
    // Bytes of other characters stay as they are whatever the locale.
    EXPECT_EQ(asciiLower("MKV.Ass-É字@Z[`"), "mkv.ass-É字@z[`");
    // "{" directly follows "z" in ASCII, just as "@" and "[" enclose the capitals and "`" precedes
    // "a", so a range that is off by one would show.
    EXPECT_EQ(asciiUpper("srt.ass-é字{z"), "SRT.ASS-é字{Z");
}

TEST(JsonString, EscapesForDataAndForScripts) {
    struct Case {
        const char* name;
        std::string in;
        std::string data;    // JsonEscape::data
        std::string script;  // JsonEscape::script
    };
    const Case cases[] = {
        {"plain", "字幕 ok", R"("字幕 ok")", R"("字幕 ok")"},
        {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")", R"("a\"b\\c")"},
        {"short escapes", "\n\r\t\b\f", R"("\n\r\t\b\f")", R"("\n\r\t\b\f")"},
        {"other control characters", std::string("\x01\x1F\0", 3), R"("\u0001\u001f\u0000")",
         R"("\u0001\u001f\u0000")"},
        {"markup", "<script>&</script>", R"("<script>&</script>")",
         R"("\u003cscript\u003e\u0026\u003c/script\u003e")"},
        {"attribute breakout", "\"><img src=x onerror=alert(1)>", R"("\"><img src=x onerror=alert(1)>")",
         R"("\"\u003e\u003cimg src=x onerror=alert(1)\u003e")"},
        {"line separators", "a\u2028b\u2029", "\"a\u2028b\u2029\"", R"("a\u2028b\u2029")"},
        {"one U+FFFD per invalid byte", "\xff\xe5\xad!", "\"\uFFFD\uFFFD\uFFFD!\"",
         "\"\uFFFD\uFFFD\uFFFD!\""},
        {"surrogate", "surrogate \xed\xa0\x80", "\"surrogate \uFFFD\uFFFD\uFFFD\"",
         "\"surrogate \uFFFD\uFFFD\uFFFD\""},
        {"cut off at the end", "x\xE2\x80", "\"x\uFFFD\uFFFD\"", "\"x\uFFFD\uFFFD\""},
        {"empty", "", R"("")", R"("")"},
    };
    for (const auto& c : cases) {
        for (auto [escape, expected] :
             {std::pair{JsonEscape::data, c.data}, std::pair{JsonEscape::script, c.script}}) {
            std::string out = "[";  // appends to what is there
            appendJsonString(out, c.in, escape);
            EXPECT_EQ(out, "[" + expected) << c.name;
            // Closing the bracket that `out` began with makes a one-element array, which a JSON
            // parser must accept even when the input was broken.
            ASSERT_TRUE(nlohmann::json::accept(out + "]")) << c.name;
            // A reader gets well-formed text back unchanged.
            if (codePoints(c.in)) {
                // Only well-formed input can come back unchanged, as invalid bytes were replaced
                // by U+FFFD. The empty input is checked too, since `codePoints` returns a value
                // for it.
                EXPECT_EQ(nlohmann::json::parse(out + "]")[0], c.in) << c.name;
            }
        }
    }
}

TEST(Trim, EveryKindOfWhiteSpaceAtBothEnds) {
    const char* spaces[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u00A0", "\u1680",
                            "\u2000", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};
    for (const char* s : spaces) {
        const std::string text = std::string(s) + "x" + s;
        EXPECT_EQ(trim(text), "x") << text;
        EXPECT_EQ(trimStart(text), std::string("x") + s) << text;
        EXPECT_EQ(trimEnd(text), std::string(s) + "x") << text;
        EXPECT_TRUE(isBlank(std::string(s) + s)) << text;
    }
    // Near neighbours that are not white space.
    const char* others[] = {"\u0085", "\u180E", "\u200B", "\u3001", "\u00A1", "\u4E00"};
    // Some of these differ from a white space character only in the last byte: U+3001 is E3 80 81
    // and U+3000 is E3 80 80. Comparing whole characters is needed to keep them.
    for (const char* s : others) {
        // Both copies must survive around the "x": U+200B takes three bytes, so 2 * 3 + 1 = 7.
        EXPECT_EQ(trim(std::string(s) + "x" + s).size(), 2 * std::string(s).size() + 1) << s;
        EXPECT_FALSE(isBlank(s)) << s;
    }
}

TEST(Trim, Edges) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // The cut-off cases hold only the first bytes of a white space character. In "\xE5\x80\x80"
    // the last two bytes match the end of U+3000, which matters when scanning backwards from the
    // end.
    const Case cases[] = {
        {"empty", "", ""},
        {"only white space", " \t\u3000\uFEFF ", ""},
        {"inner white space kept", " 甲 组\u3000", "甲 组"},
        {"cut-off U+3000 at the end is not white space", "x\xE3\x80", "x\xE3\x80"},
        {"cut-off U+00A0 at the start is not white space", "\xC2", "\xC2"},
        {"invalid bytes around white space", "\xFF \xFF", "\xFF \xFF"},
        {"continuation bytes of a longer character", "\xE5\x80\x80", "\xE5\x80\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.name;
    EXPECT_TRUE(isBlank(""));
    EXPECT_FALSE(isBlank(" x "));
}

}  // namespace
}  // namespace qelvo::text
