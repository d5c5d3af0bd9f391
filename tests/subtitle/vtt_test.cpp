/*
 * Checks that WebVTT text is recognised by its header and read into the same events as other
 * subtitles. One long sample mixes real cues with blocks that must leave no trace, and a second
 * test fixes what counts as a header.
 */
#include <gtest/gtest.h>

#include "lib/subtitle/read_text.h"
#include "lib/subtitle/vtt.h"

namespace qelvo::subtitle {
namespace {

TEST(Vtt, CuesAsStreamingSourcesWriteThem) {
    auto doc = readSubtitleText(
        "\xEF\xBB\xBFWEBVTT - ep01\r\nKind: captions\r\n\r\n"
        "STYLE\n::cue { color: yellow }\n\n"
        "REGION\nid:top width:40%\n\n"
        "NOTE a translator's note\nspanning two lines\n\n"
        "00:01.000 --> 00:02.500\n<v Kaori>お疲れ様です</v>\n\n"
        "intro-2\n01:02:03.004 --> 01:02:05.000 line:10% align:start position:20%\n"
        "<v.loud Ryo>明日も</v> <i>よろしく</i>\n<c.yellow>お願い</c>&amp;<00:01:02.500>します\n\n"
        "NOTE\n\n"
        "00:03.000 --> bad\nskipped\n\n"
        "100:00:00.000 --> 100:00:01.000\nlong hours &lt;3&gt;\n",
        "ep01.vtt");
    // WebVTT has no format value of its own and is treated as SRT from here on.
    EXPECT_EQ(doc.format, "srt");
    EXPECT_EQ(doc.name, "ep01.vtt");
    // The style, region and note blocks vanish, and so does the cue whose end time cannot be read.
    ASSERT_EQ(doc.events.size(), 3u);
    EXPECT_EQ(doc.events[0].start, 1000);
    EXPECT_EQ(doc.events[0].end, 2500);
    EXPECT_EQ(doc.events[0].text, "お疲れ様です");
    // Guards the dereferences below.
    ASSERT_TRUE(doc.events[0].columns && doc.events[1].columns);
    EXPECT_EQ(doc.events[0].columns->actor, "Kaori");
    // 1 h + 2 min + 3 s + 4 ms = 3600000 + 120000 + 3000 + 4.
    EXPECT_EQ(doc.events[1].start, 3723004);
    EXPECT_EQ(doc.events[1].end, 3725000);
    // Voice, class and time tags go and their content stays; <i> is kept, and entities are
    // decoded.
    EXPECT_EQ(doc.events[1].text, "明日も <i>よろしく</i>\nお願い&します");
    EXPECT_EQ(doc.events[1].columns->actor, "Ryo");
    EXPECT_EQ(doc.events[2].start, 360000000);
    EXPECT_EQ(doc.events[2].text, "long hours <3>");
    // Without a voice tag the columns stay unset instead of holding an empty actor.
    EXPECT_FALSE(doc.events[2].columns);
    EXPECT_FALSE(doc.events[2].style);
}

TEST(Vtt, OnlyTheHeaderMakesWebVtt) {
    EXPECT_TRUE(looksLikeVtt("  WEBVTT"));
    EXPECT_TRUE(looksLikeVtt("WEBVTT\n"));
    EXPECT_FALSE(looksLikeVtt("WEBVTTX\n"));
    EXPECT_FALSE(looksLikeVtt("1\n00:00:01,000 --> 00:00:02,000\nWEBVTT\n"));
}

}  // namespace
}  // namespace qelvo::subtitle
