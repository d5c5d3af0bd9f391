#pragma once
// Which view class shows each navigation key. A key without a view yet
// gives none, and the main area stays empty for it.

#include "ui/view.h"

#include <functional>
#include <memory>
#include <string_view>

namespace qelvo::shell {

using ViewMaker = std::function<std::unique_ptr<ui::View>(std::string_view key, ui::ViewContext& cx)>;

std::unique_ptr<ui::View> makeProductView(std::string_view key, ui::ViewContext& cx);

}  // namespace qelvo::shell
