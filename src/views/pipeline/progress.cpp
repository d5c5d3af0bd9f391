#include "progress.h"

#include <algorithm>

namespace qelvo::views::pipeline {

EpisodeProgress episodeProgress(const state::Episode& episode) {
    EpisodeProgress out;
    out.total = static_cast<int>(episode.roles.size());
    out.done = static_cast<int>(std::count_if(episode.roles.begin(), episode.roles.end(),
                                              [](const state::StageRole& r) { return r.status == "done"; }));
    // In whole numbers, so that a half rounds up exactly (1/8 is 12.5 %, shown 13 %).
    if (out.total > 0) out.percent = (out.done * 200 + out.total) / (out.total * 2);
    return out;
}

}  // namespace qelvo::views::pipeline
