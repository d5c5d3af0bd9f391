// Timing from the keyboard: selection steps, ends at the play head, nudges.
#include "views/editor/timing_keys.h"

#include "line_of.h"

#include <gtest/gtest.h>

namespace qelvo::views::editor {
namespace {

// Play head times are rounded to 10 ms: 2504 gives 2500 and 3456 gives 3460. Setting the start
// leaves the end alone, even when the line then ends before it starts. An end set before the start
// lands just after it, at 1010 for a start of 1004. A nudge moves both ends by 50 ms, but a line
// at 0 stays there and its end does not fall below 60, so 0 to 30 even grows.
TEST(TimingKeys, EndsAtThePlayHeadAndNudges) {
    using Change = void (*)(state::SubtitleEvent&);
    const struct {
        const char* name;
        double start, end;
        Change change;
        double wantStart, wantEnd;
    } cases[] = {
        {"start after the end is kept", 1000, 2000, [](state::SubtitleEvent& l) { startAtPlayHead(l, 2504); },
         2500, 2000},
        {"end before the start", 1004, 2000, [](state::SubtitleEvent& l) { endAtPlayHead(l, 500); }, 1004,
         1010},
        {"end on the grid", 1000, 2000, [](state::SubtitleEvent& l) { endAtPlayHead(l, 3456); }, 1000, 3460},
        {"nudge left from 0 to 100", 0, 100, [](state::SubtitleEvent& l) { nudge(l, -1); }, 0, 60},
        {"nudge left from 0 to 30", 0, 30, [](state::SubtitleEvent& l) { nudge(l, -1); }, 0, 60},
        {"nudge right", 1000, 2000, [](state::SubtitleEvent& l) { nudge(l, 1); }, 1050, 2050},
    };
    for (const auto& c : cases) {
        // The changes work in place, so each case gets its own line.
        auto l = lineOf("a", c.start, c.end);
        c.change(l);
        EXPECT_EQ(l.start, c.wantStart) << c.name;
        EXPECT_EQ(l.end, c.wantEnd) << c.name;
    }
}

// With no selection, or with an id no longer in the list, either step lands on the first line. At
// both ends the selection stays put instead of wrapping round.
TEST(TimingKeys, StepSelectionThroughSortedLines) {
    state::SharedList<state::SubtitleEvent> sorted;
    for (auto& l : {lineOf("a", 0, 1), lineOf("b", 2, 3), lineOf("c", 4, 5)}) sorted.push_back(l);
    const struct {
        std::optional<std::string> selected;
        int step;
        std::optional<std::string> want;
    } cases[] = {
        {std::nullopt, -1, "a"}, {std::nullopt, 1, "a"}, {"a", -1, "a"},
        {"b", 1, "c"},           {"c", 1, "c"},          {"gone", 1, "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepSelection(sorted, c.selected, c.step), c.want) << c.selected.value_or("none") << c.step;
    // An empty list has no first line to fall back on, so the result is empty too.
    EXPECT_EQ(stepSelection({}, std::nullopt, 1), std::nullopt);
}

// The tag alone decides for the three field elements. A div counts only when inControl is set,
// while a button does not count even then, so timing keys still work after a click on one.
TEST(TimingKeys, KeysTypedIntoFieldsAreNotTimingKeys) {
    const struct {
        std::string tag;
        bool inControl, typed;
    } cases[] = {
        {"textarea", false, true}, {"input", false, true}, {"select", false, true},
        {"div", true, true},  // editable text
        {"button", true, false},   {"body", false, false}, {"div", false, false},
    };
    for (const auto& c : cases) {
        ui::Event e;
        e.type = "keydown";
        e.targetTag = c.tag;
        e.inControl = c.inControl;
        EXPECT_EQ(typedIntoField(e), c.typed) << c.tag;
    }
}

}  // namespace
}  // namespace qelvo::views::editor
