#pragma once
// Timing from the keyboard and the quick panel: stepping the selection
// through the sorted lines, setting a line's ends at the play head, nudging.
#include "records/records.h"
#include "ui/event.h"

#include <optional>
#include <string>

namespace qelvo::views::editor {

// A key typed into a field, a text box or editable text is not a timing key.
bool typedIntoField(const ui::Event& key);

// The line `step` (+1 or −1) away from `selected` in the sorted lines; the
// first line when none is selected; nothing when there are no lines.
std::optional<std::string> stepSelection(const state::SharedList<state::SubtitleEvent>& sorted,
                                         const std::optional<std::string>& selected, int step);

// "," : the start at the play head on the 10 ms grid, not compared with the end.
void startAtPlayHead(state::SubtitleEvent& line, double playHead);
// "." : the end at the play head, at least 10 ms after the start, on the grid.
void endAtPlayHead(state::SubtitleEvent& line, double playHead);
// Ctrl+←/→ : both ends by ±50 ms; the start stays at or above 0, the end at or above 60.
void nudge(state::SubtitleEvent& line, int direction);

}  // namespace qelvo::views::editor
