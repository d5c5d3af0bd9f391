#pragma once
// The custom executable paths of the tools on this machine: one plain JSON
// object in the key-value storage, outside the work state (it belongs to the
// machine, not to a team or a user). Readers take a fresh snapshot for every
// command, so a command always shows the paths stored at that moment.

#include <map>
#include <string>
#include <string_view>

#include "platform/key_value_storage.h"

namespace qelvo::tools {

inline constexpr const char* toolPathsKey = "qelvo.tools.v1";

// Tool key to its custom path; only non-empty texts are held.
using ToolPaths = std::map<std::string, std::string, std::less<>>;

// The stored paths. A missing, malformed or non-object value counts as
// empty; members that are not texts are skipped.
ToolPaths readToolPaths(platform::KeyValueStorage& storage);

// The custom path of the tool, or the empty text.
std::string toolPath(const ToolPaths& paths, std::string_view key);

// Stores `text`, trimmed, as the tool's path, or removes the tool's member
// when the trimmed text is empty; other members stay as stored. False when
// the storage did not take the write (the panel ignores that).
bool setToolPath(platform::KeyValueStorage& storage, std::string_view key, std::string_view text);

// The program text at the head of a command: the custom path (in double
// quotes when it holds white space, nothing escaped), else the catalogue's
// command name, else the key itself.
std::string toolCommand(const ToolPaths& paths, std::string_view key);

}  // namespace qelvo::tools
