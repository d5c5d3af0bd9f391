#pragma once
// One panel of the editor page: glass that draws its frost once, since
// typing inside a live one costs more than the keystroke.

#include "ui/kit/panel.h"

#include <string>
#include <string_view>

namespace qelvo::views::editor {

inline ui::Element panel(std::string_view name, std::string title = {}) {
    return ui::kit::panel(name, std::move(title)).cls("frost-once");
}

}  // namespace qelvo::views::editor
