#pragma once
// The mux job being defined in the mux view, with the track entry row, and
// the job it stands for at every moment.

#include "records/records.h"

#include <string>
#include <vector>

namespace qelvo::views::mux {

struct MuxDraft {
    std::string name = "EP01 封装";
    std::string output{};
    std::string title = "深夜动画 S1 EP01";
    std::string chapters{};
    std::vector<state::MuxTrack> tracks{};
    // The track entry row: kept for the next track, all but the path.
    state::MuxTrack entry{.id = "", .kind = "video", .path = "", .lang = "jpn", .name = ""};
};

// The job as the command and "保存作业" see it: id "draft", no team, the
// chapter path and the title absent when empty.
state::MuxJob jobBeingDefined(const MuxDraft& draft);

// "加轨道": appends the entry as a track with a new "tk" id when its path is
// not empty (blanks count); the entry's path is emptied in every case.
void addTrack(MuxDraft& draft);

}  // namespace qelvo::views::mux
