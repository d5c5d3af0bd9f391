#pragma once
// The command line of a source extraction job, for the job's tool.

#include <span>
#include <string>
#include <string_view>

#include "records/records.h"
#include "target_system.h"
#include "tool_paths.h"

namespace qelvo::tools {

struct SourceTool {
    std::string_view tool;   // the job's `tool`
    std::string_view label;  // shown in the tool choice and the job list
};

// The five job tools, in the order they are offered.
std::span<const SourceTool> sourceTools();

// The command of the job, or for an "anydvd" job the text explaining that it
// needs none; the empty text for a tool it does not know. `tools` is a fresh
// snapshot of the tool path store.
std::string sourceCommand(const state::SourceJob& job, const ToolPaths& tools,
                          TargetSystem target = hostSystem());

}  // namespace qelvo::tools
