/*
 * Checks the two operations that move events in time and the two measures that judge a line's
 * readability. Small helpers build events from pairs of times and turn results back into pairs, so
 * each expectation is a short list of numbers. Shifting and scaling must leave all other fields
 * and the order alone. The line checks count UTF-16 units, not bytes or code points.
 */
#include <gtest/gtest.h>

#include "lib/subtitle/line_checks.h"
#include "lib/subtitle/timing.h"

namespace qelvo::subtitle {
namespace {

using state::SharedList;
using state::SubtitleEvent;

SharedList<SubtitleEvent> events(std::initializer_list<std::pair<double, double>> times) {
    SharedList<SubtitleEvent> out;
    for (auto [s, e] : times) {
        SubtitleEvent ev;
        ev.id = "id_" + std::to_string(out.size());
        ev.start = s;
        ev.end = e;
        ev.text = "t";
        // Style and layer are filled in so that an operation which loses them is noticed.
        ev.style = "S";
        ev.layer = 4;
        out.push_back(ev);
    }
    return out;
}

std::vector<std::pair<double, double>> times(const SharedList<SubtitleEvent>& evs) {
    std::vector<std::pair<double, double>> out;
    for (const auto& e : evs) out.emplace_back(e.start, e.end);
    return out;
}

using Times = std::vector<std::pair<double, double>>;

TEST(Timing, Shift) {
    // Start and end stop at zero separately: 1000 to 4000 becomes 0 to 2000 and loses a second,
    // and 500 to 1500 collapses to nothing.
    EXPECT_EQ(times(shiftEvents(events({{1000, 4000}, {500, 1500}}), -2000)), (Times{{0, 2000}, {0, 0}}));
    // A shift does not round, unlike a scale.
    EXPECT_EQ(times(shiftEvents(events({{1000, 4000}}), 0.25)), (Times{{1000.25, 4000.25}}));
}

TEST(Timing, Scale) {
    EXPECT_EQ(times(scaleEvents(events({{600000, 602000}}), 1.001)), (Times{{600600, 602602}}));
    // 10000 + (12000 - 10000) * 2 = 14000, while 10000 + (4000 - 10000) * 2 = -2000 stops at zero.
    // An end before its start is accepted as it is.
    EXPECT_EQ(times(scaleEvents(events({{12000, 4000}}), 2, 10000)), (Times{{14000, 0}}));
    // Factor 0 puts both times on the anchor.
    EXPECT_EQ(times(scaleEvents(events({{1000, 3000}}), 0, 500)), (Times{{500, 500}}));
    EXPECT_EQ(times(scaleEvents(events({{1000, 3000}}), -1)), (Times{{0, 0}}));
    EXPECT_EQ(times(scaleEvents(events({{5, 7}}), 0.5)), (Times{{3, 4}}));  // 2.5 and 3.5 round up
}

TEST(Timing, OnlyTimesChangeAndOrderStays) {
    // The later event comes first, so an operation that sorts would fail below.
    auto in = events({{3000, 4000}, {1000, 2000}});
    for (const auto& out : {shiftEvents(in, 10), scaleEvents(in, 2)}) {
        ASSERT_EQ(out.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(out[i].id, in[i].id);
            EXPECT_EQ(out[i].text, in[i].text);
            EXPECT_EQ(out[i].style, in[i].style);
            EXPECT_EQ(out[i].layer, in[i].layer);
        }
        EXPECT_GT(out[0].start, out[1].start);
    }
}

TEST(LineChecks, CharsPerSecond) {
    struct Case {
        std::string text;
        double ms;
        double cps;
    };
    // Line feeds do not count: the first text has 10 + 10 characters in 3.5 seconds. Blocks in
    // braces are removed before "\N" is, which is why "\{x}N" ends up empty. A length of zero or
    // less gives 0 instead of a division.
    const Case cases[] = {
        {"お疲れ様です、先輩。\n今天也辛苦了，前辈。", 3500, 20 / 3.5},
        {"{\\an8}0123456789", 500, 20},
        {"a\\Nb\\nc", 1000, 5},  // \N is dropped, \n counts
        {"a{b\nc}d", 1000, 2},   // a block spans a line feed
        {"a{bc", 1000, 4},       // an unclosed "{" stays
        {"\\{x}N", 1000, 0},     // removing the block makes a "\N"
        {"😀a", 1000, 3},         // outside the BMP: two units
        {"abc", 0, 0},
        {"abc", -5, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(charsPerSecond(c.text, c.ms), c.cps) << c.text;
}

// Repeats a whole UTF-8 character; the string constructor with a count can only repeat a single
// byte.
std::string repeat(const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(LineChecks, LongLine) {
    struct Case {
        std::string text;
        bool longLine;
    };
    // Two separate limits apply to each line: 18 characters from U+4E00 to U+9FFF, and 42 of all
    // others. So 18 plus 42 still fits. "\N" and a line feed start a new line, but "\n" written
    // out does not, which leaves 20 ideographs on one line.
    const Case cases[] = {
        {repeat("中", 19), true},
        {repeat("中", 18) + repeat("a", 42), false},
        {repeat("a", 43), true},
        {repeat("a", 42), false},
        {repeat("中", 15) + "\\N" + repeat("中", 15), false},
        {repeat("中", 15) + "\n" + repeat("中", 15), false},
        {repeat("中", 10) + "\\n" + repeat("中", 10), true},
        {repeat("一", 19), true},                      // U+4E00
        {repeat("鿿", 19), true},                     // U+9FFF
        {repeat("㐀", 19) + repeat("。", 23), false},  // U+3400 and punctuation are other characters
        {repeat("あ", 43), true},
        {repeat("😀", 21) + "a", true},  // 43 UTF-16 units
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasLongLine(c.text), c.longLine) << c.text;
}

}  // namespace
}  // namespace qelvo::subtitle
