/*
 * Checks how download names are built: safeFileName makes a name usable as a single file inside a
 * folder, and numberedFileName adds the counter for a repeated one. The last test chains the two,
 * as a shortened name must still have room for its number.
 */
#include "platform/download_name.h"

#include <gtest/gtest.h>

using namespace qelvo::platform;

TEST(DownloadName, NumbersGoBeforeTheExtensionLikeBrowsers) {
    struct Case {
        const char* name;
        int n;
        const char* expected;
    };
    // Number 0 leaves the name as it is. A .tar before the last extension belongs to it, in either
    // case, and a leading dot starts no extension.
    const Case cases[] = {
        {"第01话.ass", 0, "第01话.ass"},
        {"第01话.ass", 1, "第01话 (1).ass"},
        {"第01话.ass", 2, "第01话 (2).ass"},
        {"ep.01.final.srt", 3, "ep.01.final (3).srt"},
        {"notes", 1, "notes (1)"},
        {".hidden", 1, ".hidden (1)"},
        {"fonts.tar.gz", 1, "fonts (1).tar.gz"},
        {"fonts.TAR.XZ", 2, "fonts (2).TAR.XZ"},
        {"sub.gz", 1, "sub (1).gz"},
        {"a.b", 10, "a (10).b"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberedFileName(c.name, c.n), c.expected) << c.name << " " << c.n;
}

TEST(DownloadName, NamesStayInsideTheFolder) {
    struct Case {
        // A std::string, because one row contains a NUL byte at which a plain C string would end.
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"第01话.srt", "第01话.srt"},
        {"../../.bashrc", ".._.._.bashrc"},
        {"a/b\\c.ass", "a_b_c.ass"},
        {std::string("x\0y\n.srt", 8), "x_y_.srt"},
        {"", "download"},
        {".", "download"},
        {"..", "download"},
    };
    for (const auto& c : cases) EXPECT_EQ(safeFileName(c.name), c.expected) << c.name;
}

TEST(DownloadName, LongNamesAreCutKeepingExtensionAndWholeCharacters) {
    std::string stem;
    for (int i = 0; i < 120; ++i) stem += "字";  // 3 bytes each
    std::string name = safeFileName(stem + ".ass");
    EXPECT_LE(name.size(), 240u);
    EXPECT_TRUE(name.ends_with("字.ass")) << name;
    // Without the 4 bytes of ".ass", a multiple of 3 remains only if no character was cut in half.
    EXPECT_EQ((name.size() - 4) % 3, 0u);
    EXPECT_LE(numberedFileName(name, 99).size(), 255u);
}
