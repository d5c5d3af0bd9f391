#pragma once
// A path input with a button that opens the system's chooser: a labelled
// field block, the input taking the remaining width, the hint under it.

#include "pickers.h"
#include "ui/element.h"

#include <functional>
#include <string>

namespace qelvo::views {

struct PathField {
    std::string label{};
    std::string value{};
    // Gets the input's whole text as typed, or the chosen path.
    std::function<void(const std::string&)> onChange{};
    PathKind kind = PathKind::Directory;
    bool disabled = false;
    std::string placeholder{};
    std::string hint{};
    std::string style{};  // the caller's layout: width, top margin, flexible width in a row

    ui::NodePtr build(Pickers& pickers) const;
};

// The row of an input and the "选择…" button, shared with the tool path panel.
ui::Element pathRow(ui::Element input, ui::Element button);

}  // namespace qelvo::views
