#pragma once
// The pipeline view's words for stored values: stage statuses and project
// types as their choosers offer them, the type's tag and a project's entry
// in the project chooser.

#include "records/records.h"
#include "ui/kit/glass_select.h"

#include <string>
#include <string_view>
#include <vector>

namespace qelvo::views::pipeline {

// "todo", "doing", "done", "blocked", with their labels, in that order.
const std::vector<ui::kit::SelectOption>& stageStatusOptions();
// "tv", "movie", "ova", with their labels, in that order.
const std::vector<ui::kit::SelectOption>& projectTypeOptions();

// The type value in upper case: "TV", "MOVIE", "OVA".
std::string projectTypeTag(std::string_view type);

// "{name}（{resolution} {source}）".
std::string projectOptionLabel(const state::Project& project);

}  // namespace qelvo::views::pipeline
