#pragma once
// The head of a page: its title and the line under it saying what the page
// is for. Callers add what sits beside them (counters, a preset bar).

#include "ui/element.h"

#include <string>

namespace qelvo::ui::kit {

Element pageHead(std::string title, std::string sub);

}  // namespace qelvo::ui::kit
