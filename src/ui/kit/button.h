#pragma once
// The interface's plain button ("btn"; "primary" for the main action of its
// place). Callers add classes, a tooltip, `disabled` and the click.

#include "ui/element.h"

#include <string>

namespace qelvo::ui::kit {

inline Element button(std::string label, bool primary = false) {
    return el("button").attr("type", "button").cls("btn").cls("primary", primary).text(std::move(label));
}

}  // namespace qelvo::ui::kit
