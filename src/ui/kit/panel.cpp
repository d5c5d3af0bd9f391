/*
 * Builds a panel box, with its title as an h3 ahead of whatever callers append.
 */
#include "ui/kit/panel.h"

namespace qelvo::ui::kit {

Element panel(std::string_view cls, std::string title) {
    auto out = el("div").cls("panel").cls(cls);
    if (!title.empty()) out.child(el("h3").text(std::move(title)));
    return out;
}

}  // namespace qelvo::ui::kit
