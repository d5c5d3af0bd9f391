#pragma once
// What a pointer does on the waveform: a press picks a drag, each move on the
// 10 ms grid reshapes the line or the range being drawn, a release decides
// whether a drawn range becomes a line. Pure rules; the panel stores each
// change.
#include "records/records.h"

#include <optional>
#include <string>

namespace qelvo::views::editor {

struct TimeRange {
    double start = 0;
    double end = 0;
    bool operator==(const TimeRange&) const = default;
};

struct WaveDrag {
    enum class Mode { Start, End, Move, Create };
    Mode mode = Mode::Create;
    std::string id;  // the line dragged; empty for Create
    double anchor = 0;
};

// The shortest line an edit of one end leaves.
constexpr double shortestLineMs = 10;

// round(max(0, t) / 10) × 10.
double onTimeGrid(double ms);

// The drag a press at `at` begins. `grab` is the time the grab distance covers
// at the canvas's on-screen width. A Move drag also selects its line; a Create
// drag begins a range from `at` to `at`.
WaveDrag pressDrag(const state::SubtitleDoc& doc, const std::optional<std::string>& selected, double at,
                   double grab);

// The dragged line's new times for a pointer at `at` (not yet on the grid);
// a Move drag's anchor follows the pointer.
TimeRange dragLine(WaveDrag& drag, TimeRange line, double at);

// The range drawn by a Create drag with the pointer at `at`.
TimeRange drawnRange(const WaveDrag& drag, double at);

// A drawn range this long becomes a line; a shorter one is a click that seeks.
bool makesLine(const TimeRange& range);

}  // namespace qelvo::views::editor
