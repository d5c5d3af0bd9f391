#pragma once
// One panel of the editor page: glass that draws its frost once, since
// typing inside a live one costs more than the keystroke.

#include "ui/element.h"

#include <string_view>

namespace qelvo::views::editor {

inline ui::Element panel(std::string_view name) {
    return ui::el("div").cls("panel").cls("frost-once").cls(name);
}

}  // namespace qelvo::views::editor
