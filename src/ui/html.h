#pragma once
// An element tree as HTML text, for a page to show before its runtime runs
// (the window's starting screen). Handlers, field values and widget data are
// left out: the runtime's first batch replaces the whole of it.
#include "ui/element.h"

#include <string>

namespace qelvo::ui {

std::string toHtml(const Node& node);

}  // namespace qelvo::ui
