#pragma once
// The source extraction view: the team's disc-ripping jobs with their form,
// list and the command preview of the chosen job.

#include "platform/key_value_storage.h"
#include "ui/view.h"
#include "views/tool_paths/machine_storage.h"

#include <memory>

namespace qelvo::views::source {

// `toolStorage` holds the tool paths, read afresh for every command.
std::unique_ptr<ui::View> makeSourceView(
    ui::ViewContext& cx, std::shared_ptr<platform::KeyValueStorage> toolStorage = machineStorage());

}  // namespace qelvo::views::source
