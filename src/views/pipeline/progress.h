#pragma once
// How far an episode has come through the pipeline: its stages done, out of
// all its stages, and the share as a whole percentage.

#include "records/records.h"

namespace qelvo::views::pipeline {

struct EpisodeProgress {
    int done = 0;
    int total = 0;
    int percent = 0;  // done ÷ total × 100, rounded to the nearest whole number, halves up
};

EpisodeProgress episodeProgress(const state::Episode& episode);

}  // namespace qelvo::views::pipeline
