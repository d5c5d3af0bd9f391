// Timing by pointer on the waveform, on the 10 ms grid.
#include "views/editor/waveform_drag.h"

#include "line_of.h"

#include <gtest/gtest.h>

namespace qelvo::views::editor {
namespace {

// The lines keep the order they are given in, which matters below: where lines overlap, the first
// one in the document wins.
state::SubtitleDoc docOf(std::vector<state::SubtitleEvent> lines) {
    state::SubtitleDoc doc;
    doc.format = "srt";
    for (auto& line : lines) doc.events.push_back(std::move(line));
    return doc;
}

// The ends of the selected line are tried first, then the inside of the lines in document order,
// and what is left draws a new range. At 2040 the pointer is 40 ms from the end of "a" and also
// inside "b", yet the selected line's end wins.
TEST(WaveDrag, PressPicksTheDrag) {
    const auto doc = docOf({lineOf("a", 1000, 2000), lineOf("b", 1500, 3000), lineOf("c", 5000, 6000)});
    struct Case {
        const char* name;
        std::optional<std::string> selected;
        double at, grab;
        WaveDrag::Mode mode;
        std::string id;
    };
    // In the third row the reach is 50 / 12, about 4.2 ms, so a press 40 ms away misses. In the
    // fourth, a reach of 2000 covers both ends of "c" and the start is taken.
    const Case cases[] = {
        {"just outside the selected start", "a", 960, 50, WaveDrag::Mode::Start, "a"},
        {"just outside the selected end", "a", 2040, 50, WaveDrag::Mode::End, "a"},
        {"a twelfth of the grab misses the start", "a", 960, 50.0 / 12, WaveDrag::Mode::Create, ""},
        {"start is tested before end on a short line", "c", 5000, 2000, WaveDrag::Mode::Start, "c"},
        {"inside overlapping lines: the first", std::nullopt, 1600, 50, WaveDrag::Mode::Move, "a"},
        {"ends count as inside", std::nullopt, 3000, 0, WaveDrag::Mode::Move, "b"},
        {"empty waveform draws", "a", 4000, 50, WaveDrag::Mode::Create, ""},
        {"near an unselected line's start moves nothing", std::nullopt, 4990, 50, WaveDrag::Mode::Create, ""},
    };
    for (const auto& c : cases) {
        const WaveDrag drag = pressDrag(doc, c.selected, c.at, c.grab);
        EXPECT_EQ(drag.mode, c.mode) << c.name;
        EXPECT_EQ(drag.id, c.id) << c.name;
        // The anchor is the press time as given, without rounding, since a move measures its
        // distance from it.
        EXPECT_EQ(drag.anchor, c.at) << c.name;
    }
}

// The dragged end is rounded to 10 ms and stops 10 ms short of the other, which does not move:
// 2600 is past the end at 2000, so the start becomes 1990.
TEST(WaveDrag, EndDragsKeepTenMilliseconds) {
    struct Case {
        const char* name;
        WaveDrag::Mode mode;
        double at;
        TimeRange expected;
    };
    const Case cases[] = {
        {"end before start", WaveDrag::Mode::End, 400, {1000, 1010}},
        {"start past end", WaveDrag::Mode::Start, 2600, {1990, 2000}},
        {"start on the grid", WaveDrag::Mode::Start, 1234.4, {1230, 2000}},
        {"end on the grid", WaveDrag::Mode::End, 2345, {1000, 2350}},
        {"start before zero", WaveDrag::Mode::Start, -80, {0, 2000}},
    };
    for (const auto& c : cases) {
        WaveDrag drag{c.mode, "a", 1500};
        EXPECT_EQ(dragLine(drag, {1000, 2000}, c.at), c.expected) << c.name;
    }
}

// Each step moves the line by the distance from the last pointer time, so both the drag and the
// range carry over. 1300 - 1503.7 shifts by -203.7. The pointer at -500 counts as 0, a shift of
// -1300: the start stops at 0 and the end reaches 496.3. Going back to 1000 adds 1000 to both, so
// the lost length is not restored.
TEST(WaveDrag, MovingToZeroAndBackShortensTheLine) {
    WaveDrag drag{WaveDrag::Mode::Move, "a", 1503.7};  // the unrounded press time
    TimeRange at{1000, 2000};
    const struct {
        double pointer;
        TimeRange expected;
    } steps[] = {
        {1300, {796.3, 1796.3}},
        {-500, {0, 496.3}},
        {1000, {1000, 1496.3}},
    };
    for (const auto& s : steps) {
        at = dragLine(drag, at, s.pointer);
        // Fractions such as 1503.7 have no exact binary form, so the sums are compared with a
        // small tolerance.
        EXPECT_NEAR(at.start, s.expected.start, 1e-9) << s.pointer;
        EXPECT_NEAR(at.end, s.expected.end, 1e-9) << s.pointer;
    }
}

// Only the pointer end is rounded. Drawing leftwards from 1000 to 884 gives 880 to 1000, exactly
// 120 ms and so a line, while 1000.4 to 1120 is 119.6 ms and is not.
TEST(WaveDrag, DrawnRangesBecomeLinesFrom120Milliseconds) {
    const struct {
        double anchor, pointer;
        TimeRange range;
        bool line;
    } cases[] = {
        {1000, 1100, {1000, 1100}, false},     {1000, 1120, {1000, 1120}, true},
        {1000, 884, {880, 1000}, true},        {1000, 1000, {1000, 1000}, false},
        {1000.4, 1124, {1000.4, 1120}, false},
    };
    for (const auto& c : cases) {
        const WaveDrag drag{WaveDrag::Mode::Create, "", c.anchor};
        const TimeRange range = drawnRange(drag, c.pointer);
        EXPECT_EQ(range, c.range) << c.anchor << " to " << c.pointer;
        EXPECT_EQ(makesLine(range), c.line) << c.anchor << " to " << c.pointer;
    }
}

// Halves round up, so 5 becomes 10 and 1235 becomes 1240. Negative times become 0, not -10.
TEST(WaveDrag, TimeGrid) {
    const std::pair<double, double> cases[] = {{-7, 0}, {4.9, 0}, {5, 10}, {1234.5, 1230}, {1235, 1240}};
    for (const auto& [in, out] : cases) EXPECT_EQ(onTimeGrid(in), out) << in;
}

}  // namespace
}  // namespace qelvo::views::editor
