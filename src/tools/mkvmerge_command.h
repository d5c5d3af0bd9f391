#pragma once
// The mkvmerge command line of a mux job: the tracks in their order, fonts
// as attachments, then the chapter file.

#include <string>

#include "records/records.h"
#include "tool_paths.h"

namespace qelvo::tools {

// The same on every system. `tools` is a fresh snapshot of the tool path
// store.
std::string mkvmergeCommand(const state::MuxJob& job, const ToolPaths& tools);

}  // namespace qelvo::tools
