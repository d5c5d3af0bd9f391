#pragma once
// The panel "运行组件": one row per catalogue tool with its custom path on
// this machine. Every edit is stored at once; a path chosen with the picker
// is stored and confirmed by a toast. Any user may set them: the paths
// belong to the machine, not to a team.

#include "pickers.h"
#include "platform/key_value_storage.h"
#include "ui/element.h"
#include "ui/kit/toasts.h"

#include <map>
#include <string>

namespace qelvo::views {

class ToolPathsPanel {
public:
    // Reads the stored paths once: the panel's texts start from them each
    // time it is shown, and then follow the user's typing.
    ToolPathsPanel(platform::KeyValueStorage& storage, Pickers& pickers, ui::kit::ToastList& toasts);

    ui::NodePtr render();

private:
    platform::KeyValueStorage& storage_;
    Pickers& pickers_;
    ui::kit::ToastList& toasts_;
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace qelvo::views
