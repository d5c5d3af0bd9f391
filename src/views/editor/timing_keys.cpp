/*
 * Applies timing keys to a subtitle line and moves the selection. Nothing is kept between calls:
 * the caller passes the line to alter or the sorted list to walk.
 */
#include "timing_keys.h"

#include "waveform_drag.h"

#include <algorithm>

namespace qelvo::views::editor {

namespace {

constexpr double nudgeStep = 50;
constexpr double lowestNudgedEnd = 60;

}  // namespace

bool typedIntoField(const ui::Event& key) {
    const std::string& tag = key.targetTag;
    if (tag == "input" || tag == "textarea" || tag == "select") return true;
    // Inside a control that is not a button: editable text or a label's field.
    return key.inControl && tag != "button";
}

std::optional<std::string> stepSelection(const state::SharedList<state::SubtitleEvent>& sorted,
                                         const std::optional<std::string>& selected, int step) {
    if (sorted.empty()) return std::nullopt;
    const auto at = selected ? state::indexOfId(sorted, *selected) : std::nullopt;
    if (!at) return sorted[0].id;
    // Worked in long so that stepping back from index 0 gives -1, not a huge unsigned number. With
    // three lines, +1 from index 2 clamps 3 to 2 and the last line stays selected.
    const long next = std::clamp(static_cast<long>(*at) + step, 0L, static_cast<long>(sorted.size()) - 1);
    return sorted[static_cast<std::size_t>(next)].id;
}

void startAtPlayHead(state::SubtitleEvent& line, double playHead) { line.start = onTimeGrid(playHead); }

void endAtPlayHead(state::SubtitleEvent& line, double playHead) {
    line.end = onTimeGrid(std::max(playHead, line.start + shortestLineMs));
}

// Each end has its own floor: with direction -1, a line from 30 to 100 becomes 0 to 60.
void nudge(state::SubtitleEvent& line, int direction) {
    line.start = std::max(0.0, line.start + direction * nudgeStep);
    line.end = std::max(lowestNudgedEnd, line.end + direction * nudgeStep);
}

}  // namespace qelvo::views::editor
