#pragma once
// A subtitle line with only its id and times, for rule tables.
#include "records/records.h"

#include <string>

namespace qelvo::views::editor {

inline state::SubtitleEvent lineOf(std::string id, double start, double end) {
    state::SubtitleEvent e;
    e.id = std::move(id);
    e.start = start;
    e.end = end;
    return e;
}

}  // namespace qelvo::views::editor
