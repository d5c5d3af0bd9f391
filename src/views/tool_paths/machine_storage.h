#pragma once
// The key-value storage of this machine, where the tool paths live: the same
// file the window's state and the command line use, so a path set with
// `qelvo-cli tools set` shows in the next command a view builds.

#include "platform/key_value_storage.h"

#include <memory>

namespace qelvo::views {

std::shared_ptr<platform::KeyValueStorage> machineStorage();

}  // namespace qelvo::views
