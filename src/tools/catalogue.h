#pragma once
// The external command-line tools whose commands the program writes. The
// program never runs them; the user copies the commands.

#include <span>
#include <string_view>

namespace qelvo::tools {

struct ToolInfo {
    std::string_view key;    // the builders' name for it, and its key in the path store
    std::string_view name;   // the command name used when no path is set
    std::string_view label;  // shown to the user
    std::string_view what;   // what it is used for, shown beside the label
    std::string_view home;   // its download page
};

// The five tools, in the order they are listed.
std::span<const ToolInfo> toolCatalogue();

// The entry with that key, or nullptr.
const ToolInfo* findTool(std::string_view key);

}  // namespace qelvo::tools
