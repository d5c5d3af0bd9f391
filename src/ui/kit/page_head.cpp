/*
 * Builds a page heading whose title and sub line share an inner div, so children added by callers
 * land beside the pair.
 */
#include "ui/kit/page_head.h"

namespace qelvo::ui::kit {

Element pageHead(std::string title, std::string sub) {
    return el("div")
        .cls("page-head")
        .child(el("div")
                   .child(el("h1").text(std::move(title)))
                   .child(el("div").cls("sub").text(std::move(sub))));
}

}  // namespace qelvo::ui::kit
