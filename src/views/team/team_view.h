#pragma once
// The team and permissions view: subtitle groups, their members and owners,
// every account's administrator flag and module rights for system
// administrators, and the signed-in user's own display name and password.
// Everything goes through the session holder's administration operations;
// each answer is reported by one toast.

#include "ui/view.h"

#include <memory>

namespace qelvo::views::team {

std::unique_ptr<ui::View> makeTeamView(ui::ViewContext& cx);

}  // namespace qelvo::views::team
