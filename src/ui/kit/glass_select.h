#pragma once
// GlassSelect: the one drop-down choice control of the interface. The
// trigger is drawn here; its menu is a page widget ("gselect") drawn at the
// top level of the window, so no panel clips it, and placed beside the
// control with room to spare, upward when there is more room above.

#include "ui/element.h"

#include <functional>
#include <string>
#include <vector>

namespace qelvo::ui::kit {

struct SelectOption {
    std::string value;
    std::string label;
};

struct GlassSelect {
    std::string value{};
    std::vector<SelectOption> options{};
    // Called with the chosen option's value, also when it is the current
    // one. The control keeps no value of its own: the caller passes the new
    // value back in the next render.
    std::function<void(const std::string&)> onChange{};
    bool disabled = false;
    std::string title{};  // hover title; empty for none
    std::string placeholder = "请选择";
    std::string className{};  // an extra style class, such as "cell-select"

    NodePtr build() const;
    operator NodePtr() const { return build(); }
};

}  // namespace qelvo::ui::kit
