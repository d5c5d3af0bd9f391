#pragma once
// The pipeline view: the active team's projects, creating one, and for the
// current project every episode's progress through the eleven stages, with
// one card per stage of the opened episode (status, person, note). Choosing a
// project is open to everyone; every other change needs the "project" right.

#include "ui/view.h"

#include <memory>

namespace qelvo::views::pipeline {

std::unique_ptr<ui::View> makeDashboard(ui::ViewContext& cx);

}  // namespace qelvo::views::pipeline
