#pragma once
// The pipeline view's words for stored values: stage statuses and project
// types as their choosers offer them and a project's entry in the project
// chooser.

#include "records/records.h"
#include "ui/kit/glass_select.h"

#include <string>
#include <vector>

namespace qelvo::views::pipeline {

// "todo", "doing", "done", "blocked", with their labels, in that order.
const std::vector<ui::kit::SelectOption>& stageStatusOptions();
// "tv", "movie", "ova", with their labels, in that order.
const std::vector<ui::kit::SelectOption>& projectTypeOptions();

// "{name}（{resolution} {source}）".
std::string projectOptionLabel(const state::Project& project);

}  // namespace qelvo::views::pipeline
