#pragma once
// The mux view: a release job's tracks, fonts and chapters, its mkvmerge
// command live, and the team's saved jobs.

#include "platform/key_value_storage.h"
#include "ui/view.h"
#include "views/tool_paths/machine_storage.h"

#include <memory>

namespace qelvo::views::mux {

// `toolStorage` holds the tool paths, read afresh for every command.
std::unique_ptr<ui::View> makeMuxView(
    ui::ViewContext& cx, std::shared_ptr<platform::KeyValueStorage> toolStorage = machineStorage());

}  // namespace qelvo::views::mux
