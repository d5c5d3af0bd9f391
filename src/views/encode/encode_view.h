#pragma once
// The encode view: the encoder settings of a working copy as controls, the
// team's presets, the live ffmpeg command with its checks, and the panel of
// the machine's tool paths.

#include "platform/key_value_storage.h"
#include "ui/view.h"
#include "views/tool_paths/machine_storage.h"

#include <memory>

namespace qelvo::views::encode {

// `toolStorage` holds the tool paths, read afresh for every command.
std::unique_ptr<ui::View> makeEncodeView(
    ui::ViewContext& cx, std::shared_ptr<platform::KeyValueStorage> toolStorage = machineStorage());

}  // namespace qelvo::views::encode
