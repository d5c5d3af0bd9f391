#pragma once
// The changes that bring the page's DOM from one tree to the next.

#include "ui/element.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelvo::ui {

struct PatchOp {
    enum class Kind {
        Insert,      // new subtree `node` under `parent` before `before` (0: at the end); ids from `id` in
                     // pre-order
        Move,        // existing element `id` under `parent` before `before`
        Remove,      // element `id` and everything inside it
        SetAttr,     // attribute `name` of `id` becomes `value`
        RemoveAttr,  // attribute `name` of `id` goes
        SetText,     // text node `id` becomes `value`
        SetWidget,   // widget of `id` gets the data `value` (JSON)
        Reveal,      // lazy element `id` was sent empty; its contents follow as inserts
    };
    Kind kind = Kind::Remove;
    ElementId id = 0;
    ElementId parent = 0;
    ElementId before = 0;
    NodePtr node{};
    std::string name{};
    std::string value{};
};

// A controlled value to reconcile: the page applies it unless typing newer
// than `seq` is pending for that element.
struct ValueUpdate {
    ElementId id = 0;
    std::string value{};
    std::uint64_t seq = 0;
};

// C++ asking the page to act on an element: built-in "focus", "blur",
// "select", "scrollIntoView", or a method of the element's widget.
// "scrollIntoView" with a second argument {top, height} scrolls that band of
// the element's content into view instead of the element.
struct WidgetCall {
    ElementId id = 0;
    std::string method;
    nlohmann::json args;
};

struct PatchBatch {
    std::uint64_t number = 0;
    bool reset = false;  // the page drops what it shows and starts from this batch
    std::vector<PatchOp> ops;
    std::vector<ValueUpdate> values;
    std::vector<WidgetCall> calls;

    bool empty() const { return !reset && ops.empty() && values.empty() && calls.empty(); }
};

// The id of the page's own container element, parent of the tree's root.
inline constexpr ElementId rootContainerId = 1;

std::string toJson(const PatchBatch& batch, std::string_view session);

}  // namespace qelvo::ui
