#pragma once
// The views the frame offers, one row each: the navigation key, the label,
// the group and number in the sidebar, the module whose right changes need,
// and the factory. The sidebar, the view choice and the frame all read the
// one table, so a view's facts live in one place; the test programs offer
// their own tables.

#include "ui/view.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qelvo::shell {

struct ViewSpec {
    std::string_view key;  // the value stored in activeView
    std::string_view label;
    std::string_view group;
    int number = 0;           // 0: no number
    std::string_view module;  // empty: the view is never read-only
    // Null for an entry that is a link, not a view.
    std::function<std::unique_ptr<ui::View>(ui::ViewContext&)> make;
};

// In the sidebar's order.
using ViewTable = std::vector<ViewSpec>;

// The row of `key`; null for an unknown key.
const ViewSpec* findView(const ViewTable& views, std::string_view key);

// The context a view of `spec` is made with: the frame's, with `editable`
// asking the right of the view's module afresh on every call.
ui::ViewContext viewContext(const ui::ViewContext& frame, const ViewSpec& spec);

}  // namespace qelvo::shell
