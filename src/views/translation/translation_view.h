#pragma once
// The translation view: the active team's segments line by line with their
// translation, state and person, the counters per state, the team's term
// base, and the machine-translation placeholder. Read-only, with every
// control disabled, without the "translate" right.

#include "ui/view.h"

#include <memory>

namespace qelvo::views::translation {

std::unique_ptr<ui::View> makeTranslationView(ui::ViewContext& cx);

}  // namespace qelvo::views::translation
