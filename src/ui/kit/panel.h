#pragma once
// A panel: the glass box that holds one part of a page, under its title.
// Callers add the class naming the part, and its contents.

#include "ui/element.h"

#include <string>
#include <string_view>

namespace qelvo::ui::kit {

// `cls` names the part ("qc-panel"); an empty `title` draws no heading, for
// a panel whose heading shares a line with other things.
Element panel(std::string_view cls, std::string title = {});

}  // namespace qelvo::ui::kit
