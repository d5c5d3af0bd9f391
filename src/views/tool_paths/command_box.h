#pragma once
// A live command for the user to copy: the text in a command box (line
// breaks kept) and under it the button "复制命令".

#include "ui/view.h"

#include <functional>
#include <string>

namespace qelvo::views {

// `build` gives the command; the button builds it again when pressed, so
// the copy holds the tool paths stored at that moment.
ui::NodePtr commandWithCopy(ui::ViewContext& cx, std::function<std::string()> build);

}  // namespace qelvo::views
