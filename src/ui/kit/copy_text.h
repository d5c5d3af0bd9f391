#pragma once
// Copying a text for the user: onto the system clipboard, confirmed by a toast.

#include "platform/clipboard.h"
#include "ui/kit/toasts.h"

#include <functional>
#include <optional>
#include <string>

namespace qelvo::ui::kit {

// Writes `text` to the clipboard. When the clipboard takes it, shows the
// toast `title` (with `body`); when it refuses, the error toast "复制失败"
// with a hint to copy by hand. `done` gets whether the copy succeeded;
// nothing is raised. `toasts` must outlive the clipboard's answer.
void copyText(platform::Clipboard& clipboard, ToastList& toasts, std::string text,
              std::string title = "已复制", std::optional<std::string> body = std::nullopt,
              std::function<void(bool ok)> done = nullptr);

}  // namespace qelvo::ui::kit
