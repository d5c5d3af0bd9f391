#pragma once
// Choosing one directory or one file with the system's chooser, for path
// fields. A cancelled or failed chooser gives nothing and shows no notice,
// so the calling field stays as it was.

#include "platform/dialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::ui::kit {

using PickDone = std::function<void(std::optional<std::string> path)>;

// `defaultPath` is trimmed; blank means no default place.
void pickDirectory(platform::Dialogs& dialogs, std::string_view title, std::string_view defaultPath,
                   PickDone done);
// `extensions` (without the dot) limits the files offered; empty offers all.
void pickFile(platform::Dialogs& dialogs, std::string_view title, std::string_view defaultPath, PickDone done,
              std::vector<std::string> extensions = {});

}  // namespace qelvo::ui::kit
