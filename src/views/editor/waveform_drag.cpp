/*
 * Works out what a press and the moves after it do to line times. pressDrag picks the mode,
 * dragLine applies moves to an existing line, and drawnRange with makesLine serves Create; the
 * WaveDrag carries id and anchor between the calls.
 */
#include "waveform_drag.h"

#include <algorithm>
#include <cmath>

namespace qelvo::views::editor {

namespace {

constexpr double grid = 10;
constexpr double shortestDrawn = 120;

}  // namespace

double onTimeGrid(double ms) { return std::round(std::max(0.0, ms) / grid) * grid; }

WaveDrag pressDrag(const state::SubtitleDoc& doc, const std::optional<std::string>& selected, double at,
                   double grab) {
    // The selected line's ends are tried before any line's body, so they can be grabbed where
    // lines touch; if both ends are in reach, the start wins.
    if (auto i = selected ? state::indexOfId(doc.events, *selected) : std::nullopt) {
        const auto& line = doc.events[*i];
        if (std::abs(at - line.start) <= grab) return {WaveDrag::Mode::Start, line.id, at};
        if (std::abs(at - line.end) <= grab) return {WaveDrag::Mode::End, line.id, at};
    }
    for (const auto& line : doc.events)
        if (line.start <= at && at <= line.end) return {WaveDrag::Mode::Move, line.id, at};
    return {WaveDrag::Mode::Create, {}, at};
}

TimeRange dragLine(WaveDrag& drag, TimeRange line, double at) {
    const double z = onTimeGrid(at);
    switch (drag.mode) {
        case WaveDrag::Mode::Start:
            return {std::min(z, line.end - shortestLineMs), line.end};
        case WaveDrag::Mode::End:
            return {line.start, std::max(z, line.start + shortestLineMs)};
        case WaveDrag::Mode::Move: {
            // Measured from the previous move, so the caller must pass the line's current times,
            // not those at the press. From anchor 1000, a pointer at 1034 snaps to 1030: delta 30,
            // new anchor 1030.
            const double delta = z - drag.anchor;
            drag.anchor = z;
            return {std::max(0.0, line.start + delta), line.end + delta};
        }
        case WaveDrag::Mode::Create:
            break;
    }
    return line;
}

TimeRange drawnRange(const WaveDrag& drag, double at) {
    const double z = onTimeGrid(at);
    return {std::min(drag.anchor, z), std::max(drag.anchor, z)};
}

bool makesLine(const TimeRange& range) { return range.end - range.start >= shortestDrawn; }

}  // namespace qelvo::views::editor
