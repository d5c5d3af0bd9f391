/*
 * Checks reading and writing of SRT, first apart and then together. Parsed events are reduced to
 * start, end and text, because their ids differ on every read and cannot be compared with fixed
 * values. The round trips feed the writer's output back to the reader and show both what survives
 * and what does not, such as an empty line inside a text.
 */
#include <gtest/gtest.h>

#include "lib/subtitle/srt.h"

namespace qelvo::subtitle {
namespace {

using state::SharedList;
using state::SubtitleEvent;

// Times are compared exactly, which works because the expected values are whole milliseconds or
// were never rounded.
struct Cue {
    double start, end;
    std::string text;
    bool operator==(const Cue&) const = default;
};

std::vector<Cue> cues(const SharedList<SubtitleEvent>& events) {
    std::vector<Cue> out;
    for (const auto& e : events) out.push_back({e.start, e.end, e.text});
    return out;
}

TEST(SrtRead, Blocks) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Cue> want;
    };
    // A block counts only if it has an arrow, and its text is what follows that line. White space
    // alone, U+3000 included, ends a block. The end is the first time after the first arrow, so
    // "00:00:04,500 X1:100 --> 00:00:09,000" gives 4500. A time line with neither number nor text
    // is dropped, but with a number before it the cue stays, with empty text.
    const Case cases[] = {
        {"crlf",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\nworld\r\n\r\n2\r\n00:00:03,000 --> "
         "00:00:04,000\r\nBye\r\n",
         {{1000, 2000, "Hello\nworld"}, {3000, 4000, "Bye"}}},
        {"several empty lines",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n2\n00:00:03,000 --> 00:00:04,000\nB",
         {{1000, 2000, "A"}, {3000, 4000, "B"}}},
        {"white-space lines separate",
         "00:00:01,000 --> 00:00:02,000\nA\n  \t\n00:00:03,000 --> "
         "00:00:04,000\nB\n\u3000\u3000\n00:00:05,000 --> 00:00:06,000\nC",
         {{1000, 2000, "A"}, {3000, 4000, "B"}, {5000, 6000, "C"}}},
        {"time line alone skipped, number and time give empty text",
         "00:00:01,000 --> 00:00:02,000\n\n7\n00:00:03,000 --> 00:00:04,000\n",
         {{3000, 4000, ""}}},
        {"mixed separators", "1\n00:00:01.5 --> 00:00:02,25\nx", {{1500, 2250, "x"}}},
        {"no start time", "1\nabc --> 00:00:02,000\nx", {{0, 2000, "x"}}},
        {"position text and a second arrow",
         "00:00:01,000 --> 00:00:04,500 X1:100 --> 00:00:09,000\nx",
         {{1000, 4500, "x"}}},
        {"lines before the time line dropped, spaces kept",
         "junk\n1\n00:00:01,000 --> 00:00:02,000\n  a  \n\tb",
         {{1000, 2000, "  a  \n\tb"}}},
        {"no arrow anywhere", "1\nhello\nworld\n\n2\nfoo\nbar", {}},
        {"not sorted, end before start",
         "00:00:05,000 --> 00:00:01,000\nlate\n\n00:00:01,000 --> 00:00:02,000\nearly",
         {{5000, 1000, "late"}, {1000, 2000, "early"}}},
        {"carriage return inside a line is removed",
         "00:00:01,000 --> 00:00:02,000\na\rb",
         {{1000, 2000, "ab"}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(cues(parseSrt(c.text)), c.want) << c.name;
}

TEST(SrtRead, EventsHaveFreshIdsAndNoStyleOrLayer) {
    // Both cues have the same times, so an id derived from the timing would collide.
    auto events = parseSrt("00:00:01,000 --> 00:00:02,000\na\n\n00:00:01,000 --> 00:00:02,000\nb");
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        // Two characters of prefix and seven from digits and lower-case letters.
        EXPECT_EQ(e.id.size(), 9u);
        EXPECT_EQ(e.id.substr(0, 2), "s_");
        EXPECT_EQ(e.id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 2), std::string::npos);
        EXPECT_FALSE(e.style);
        EXPECT_FALSE(e.layer);
    }
    EXPECT_NE(events[0].id, events[1].id);
}

SubtitleEvent event(double start, double end, std::string text) {
    SubtitleEvent e;
    // One id for all is enough, since the writer numbers cues by position and prints no id.
    e.id = "id_x";
    e.start = start;
    e.end = end;
    e.text = std::move(text);
    return e;
}

TEST(SrtWrite, Texts) {
    // Even without events the output ends in a line feed.
    EXPECT_EQ(writeSrt({}), "\n");
    // Cues are sorted by start and numbered afterwards. "b" and "c" both start at 3000 and keep
    // their given order although "c" ends first, so the end does not break ties. 2000.5 is rounded
    // up to 2001.
    EXPECT_EQ(writeSrt({event(3000, 4000, "b"), event(1000, 2000.5, "a\nA"), event(3000, 3500, "c")}),
              "1\n00:00:01,000 --> 00:00:02,001\na\nA\n\n"
              "2\n00:00:03,000 --> 00:00:04,000\nb\n\n"
              "3\n00:00:03,000 --> 00:00:03,500\nc\n");
    // The three line feeds end the time line, the empty text line and the separating line.
    EXPECT_EQ(writeSrt({event(0, 1000, ""), event(2000, 3000, "x")}),
              "1\n00:00:00,000 --> 00:00:01,000\n\n\n2\n00:00:02,000 --> 00:00:03,000\nx\n");
}

TEST(SrtWrite, EmptyTextReadsBackEmpty) {
    // The number line is what saves the first cue: a bare time line without text would be skipped.
    auto back = cues(parseSrt(writeSrt({event(0, 1000, ""), event(2000, 3000, "x")})));
    EXPECT_EQ(back, (std::vector<Cue>{{0, 1000, ""}, {2000, 3000, "x"}}));
}

TEST(SrtWrite, EmptyLineInsideTextSplitsOnReadBack) {
    auto back = cues(parseSrt(writeSrt({event(0, 1000, "one\n\ntwo")})));
    // The format cannot mark an empty line as text, so "two" becomes a block of its own, has no
    // arrow and is lost.
    EXPECT_EQ(back, (std::vector<Cue>{{0, 1000, "one"}}));
}

TEST(SrtRoundTrip, WholeNonNegativeTimes) {
    // Limited to whole, non-negative times because writing rounds fractions and reading ignores a
    // minus sign. The events are out of order on purpose, and 360000000 ms needs a three-digit
    // hour.
    SharedList<SubtitleEvent> events = {event(360000000, 360000001, "最后\n一行"), event(0, 0, "零"),
                                        event(1, 999, "  spaces kept  "), event(59999, 3600000, "a\tb")};
    auto back = cues(parseSrt(writeSrt(events)));
    std::vector<Cue> want = {{0, 0, "零"},
                             {1, 999, "  spaces kept  "},
                             {59999, 3600000, "a\tb"},
                             {360000000, 360000001, "最后\n一行"}};
    EXPECT_EQ(back, want);
}

}  // namespace
}  // namespace qelvo::subtitle
