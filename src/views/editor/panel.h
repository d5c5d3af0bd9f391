#pragma once
// One panel of the editor page: glass that draws its frost once, since
// typing inside a live one costs more than the keystroke. And the panels'
// plain buttons.

#include "ui/element.h"

#include <string>
#include <string_view>

namespace qelvo::views::editor {

inline ui::Element panel(std::string_view name) {
    return ui::el("div").cls("panel").cls("frost-once").cls(name);
}

inline ui::Element button(const std::string& label, bool primary = false) {
    return ui::el("button").attr("type", "button").cls("btn").cls("primary", primary).text(label);
}

}  // namespace qelvo::views::editor
