/*
 * Checks how subtitle bytes in various encodings become UTF-8 text. Fixed byte strings pin down
 * the UTF-8 and GB18030 readings, while longer samples are made by iconv from known text, so that
 * decoding must give back that text and the right encoding name. The low-level UTF-8 and UTF-16
 * decoders are also called directly, to fix how many U+FFFD a broken sequence yields.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>

#include "lib/subtitle/decode.h"

namespace qelvo::subtitle {
namespace {

TEST(Decode, Readings) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // UTF-8 is tried first, and bytes that do not pass are read as GB18030. The U+FFFD case shows
    // the cost: EF BF BD is valid UTF-8, but it counts as a failed reading, so GB18030 takes EF BF
    // as one character and the left-over BD becomes U+FFFD.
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

// The bytes of a UTF-8 text in another encoding, through iconv.
std::string encoded(const std::string& text, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // Starts larger than needed, since ASCII doubles in size in UTF-16; the resize below cuts it
    // to what was written.
    std::string out(text.size() * 4 + 8, '\0');
    // iconv wants a pointer to non-const char but only reads the input.
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size(), outLeft = out.size();
    char* dst = out.data();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // iconv lowers outLeft by each byte it writes, so the difference is the length of the result.
    out.resize(out.size() - outLeft);
    return out;
}

constexpr const char* twoCues =
    "1\n00:00:01,000 --> 00:00:02,000\n%s\n\n2\n00:00:03,000 --> 00:00:04,000\n%s\n";

std::string cues(const char* a, const char* b) {
    // snprintf cuts the result at 511 bytes, possibly inside a character, so sample texts must
    // stay short.
    char buf[512];
    std::snprintf(buf, sizeof buf, twoCues, a, b);
    return buf;
}

TEST(Decode, EncodingsAGroupMeets) {
    struct Case {
        std::string text;
        const char* iconvName;
        std::string bytesPrefix;
        const char* found;
    };
    const std::string japanese = cues("お疲れ様です", "明日もよろしくお願いします");
    // The last character lies outside the BMP and takes a surrogate pair in UTF-16. GBK cannot
    // hold it, hence the separate text for the GBK case.
    const std::string chinese = cues("你好，世界", "今天也辛苦了𠀀");
    // iconv writes no mark when the byte order is part of the name, so the UTF-16 cases add it
    // through bytesPrefix. GBK input is reported as GB18030, which contains it.
    const Case cases[] = {
        {chinese, "UTF-16LE", "\xFF\xFE", "UTF-16LE"},
        {chinese, "UTF-16BE", "\xFE\xFF", "UTF-16BE"},
        {japanese, "SHIFT_JIS", "", "Shift-JIS"},
        {japanese, "EUC-JP", "", "EUC-JP"},
        {cues("臺北車站到了", "請在這裡下車，謝謝"), "BIG5", "", "Big5"},
        {cues("你好，世界", "今天也辛苦了"), "GBK", "", "GB18030"},
        {cues("수고하셨습니다", "내일 또 만나요"), "EUC-KR", "", "EUC-KR"},
        {"你好", "GBK", "", "GB18030"},  // too short for the detector: GB18030
    };
    for (const auto& c : cases) {
        DecodedText d = decodeSubtitleFile(c.bytesPrefix + encoded(c.text, c.iconvName));
        EXPECT_EQ(d.text, c.text) << c.found;
        EXPECT_EQ(d.encoding, c.found);
    }
    // A chosen encoding is used as it is.
    DecodedText sjis = decodeSubtitleFile(encoded(japanese, "SHIFT_JIS"), "gbk");
    EXPECT_EQ(sjis.encoding, "GB18030");
    // The wrong choice must give wrong text; if it came out right, detection would have overruled
    // the caller.
    EXPECT_NE(sjis.text, japanese);
    EXPECT_EQ(decodeSubtitleFile(encoded(japanese, "SHIFT_JIS"), "shift_jis").text, japanese);
}

TEST(Decode, Utf16Breakage) {
    // The literal is split because "\xD8b" would be read as one hex escape. The explicit length
    // keeps the zero bytes: 61 00, 00 D8, 62 00.
    EXPECT_EQ(decodeUtf16(std::string("a\0\x00\xD8"
                                      "b\0",
                                      6),
                          false),
              "a\uFFFDb");                                                           // lone high surrogate
    EXPECT_EQ(decodeUtf16(std::string("\0a\0", 3), true), "a\uFFFD");                // cut-off last byte
    // The first FF FE selects the byte order, the second is a U+FEFF character at the start of the
    // text, and "x" follows.
    EXPECT_EQ(decodeSubtitleFile(std::string("\xFF\xFE\xFF\xFEx\0", 6)).text, "x");  // one U+FEFF dropped
}

// Case and punctuation do not matter in a given name, and the result is the one spelling that
// decoding also reports. An unknown name gives an empty result.
TEST(Decode, EncodingNames) {
    EXPECT_EQ(encodingNamed("gbk"), "GB18030");
    EXPECT_EQ(encodingNamed("Shift_JIS"), "Shift-JIS");
    EXPECT_EQ(encodingNamed("utf16be"), "UTF-16BE");
    EXPECT_EQ(encodingNamed("big5"), "Big5");
    EXPECT_FALSE(encodingNamed("latin1"));
}

TEST(Decode, Utf8ReplacesEachBrokenPart) {
    struct Case {
        std::string bytes;
        std::string text;
        bool clean;
    };
    // Bytes that form a valid beginning share one replacement: E4 BD lacks only its third byte.
    // Where the second byte already rules the sequence out, as in ED A0 or F4 90, each byte gets
    // its own.
    const Case cases[] = {
        {"a\xE4\xBD", "a\uFFFD", false},                // cut-off sequence: one replacement
        {"\xC0\xAF", "\uFFFD\uFFFD", false},            // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", false},  // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"\xF0\x9F\x98\x80", "\U0001F600", true},
        {"\xEF\xBF\xBD", "\uFFFD", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a decoder that never sets the flag
        // fails.
        bool clean = !c.clean;
        EXPECT_EQ(decodeUtf8(c.bytes, &clean), c.text);
        EXPECT_EQ(clean, c.clean);
    }
}

}  // namespace
}  // namespace qelvo::subtitle
