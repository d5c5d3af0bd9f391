#pragma once
// The rules of line-by-line translation: the segment states in their working
// order, the state that follows an edit of the translation, the counters,
// and the machine-translation placeholder that fills a line from the term base.

#include "records/records.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::views::translation {

struct SegmentStatus {
    const char* status;
    const char* label;
};

// In this order: the counters and the state select.
inline constexpr std::array<SegmentStatus, 4> segmentStatuses{
    {{"untranslated", "未译"}, {"translating", "翻译中"}, {"translated", "已译"}, {"reviewed", "已校"}}};

// Segments per state, in the order of segmentStatuses.
using StatusCounts = std::array<std::size_t, segmentStatuses.size()>;

// The state a segment takes when its translation becomes `target`: emptied
// means untranslated; the first text turns an untranslated line into one
// being translated; any other edit keeps the state.
std::string statusAfterEdit(const std::string& status, const std::string& target);

// The active team's segments in stored order: the list itself when every
// segment is the team's, so that a one-line change costs no copy.
state::SharedList<state::Segment> visibleSegments(const state::SharedList<state::Segment>& segments,
                                                  const std::optional<std::string>& activeTeamId);

StatusCounts countStatuses(const state::SharedList<state::Segment>& segments);

// The placeholder translation of `source`: the first occurrence of the first
// active-team term found in it replaced by that term's translation, else the
// source behind "[MT] ". Sends nothing anywhere.
std::string mockMT(std::string_view source, const state::SharedList<state::GlossaryEntry>& glossary,
                   const std::optional<std::string>& activeTeamId);

}  // namespace qelvo::views::translation
