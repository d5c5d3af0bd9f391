/*
 * Keeps the custom paths in one JSON object and turns a tool key into the program text of a
 * command. Lookups work on a map copied from storage, so a later write shows only after another
 * read.
 */
#include "tool_paths.h"

#include <nlohmann/json.hpp>

#include "catalogue.h"
#include "command_text.h"
#include "lib/text/trim.h"

namespace qelvo::tools {
namespace {

using Json = nlohmann::json;

// The stored object, or an empty one when there is none or it is not an object.
Json storedObject(platform::KeyValueStorage& storage) {
    auto text = storage.read(toolPathsKey);
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object and so ends as the empty one.
    Json j = Json::parse(text.value_or("{}"), nullptr, /*allow_exceptions=*/false);
    return j.is_object() ? j : Json::object();
}

}  // namespace

ToolPaths readToolPaths(platform::KeyValueStorage& storage) {
    ToolPaths paths;
    // Held in a variable because items() only refers to the object, which must outlive the loop.
    const Json stored = storedObject(storage);
    for (const auto& [key, value] : stored.items()) {
        if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
            paths.emplace(key, value.get<std::string>());
        }
    }
    return paths;
}

std::string toolPath(const ToolPaths& paths, std::string_view key) {
    auto it = paths.find(key);
    return it == paths.end() ? std::string() : it->second;
}

bool setToolPath(platform::KeyValueStorage& storage, std::string_view key, std::string_view text) {
    // Edits the raw object, since a ToolPaths would lose the members that are not texts.
    Json j = storedObject(storage);
    std::string_view trimmed = text::trimBothEnds(text);
    if (trimmed.empty()) {
        j.erase(std::string(key));
    } else {
        j[std::string(key)] = std::string(trimmed);
    }
    return storage.write(toolPathsKey, j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string toolCommand(const ToolPaths& paths, std::string_view key) {
    std::string path = toolPath(paths, key);
    if (!path.empty()) return hasWhiteSpace(path) ? inQuotes(path) : path;
    const ToolInfo* tool = findTool(key);
    return std::string(tool ? tool->name : key);
}

}  // namespace qelvo::tools
