#pragma once
// The order both writers put events in: by start, equal starts in list order.

#include <cstdint>
#include <vector>

#include "records/records.h"

namespace qelvo::subtitle::detail {

std::vector<const state::SubtitleEvent*> byStart(const state::SharedList<state::SubtitleEvent>& events);

}  // namespace qelvo::subtitle::detail
