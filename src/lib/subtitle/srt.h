#pragma once
// SubRip: the lenient reader (never fails, skips what it cannot use) and the
// writer (numbered cues sorted by start, LF line ends, no byte-order mark).

#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace qelvo::subtitle {

state::SharedList<state::SubtitleEvent> parseSrt(std::string_view text);
std::string writeSrt(const state::SharedList<state::SubtitleEvent>& events);

}  // namespace qelvo::subtitle
