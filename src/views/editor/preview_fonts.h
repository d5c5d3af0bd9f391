#pragma once
// The preview's font catalogue and the part of it found on this machine.
// The page measures which probe families it can render; the list offered
// always begins with the interface's own font.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qelvo::views::editor {

struct PreviewFont {
    std::string value;
    std::string label;
    std::string stack;                 // CSS font-family list; "inherit" for the interface's font
    std::optional<std::string> probe;  // the family measured; none for the interface's font
};

const std::vector<PreviewFont>& fontCatalogue();

// What the page's measurement is given: {value, probe} of every entry with a probe.
nlohmann::json fontProbes();

// The catalogue entries named in `found` (the page's answer), in catalogue
// order, after the interface's font. Anything unexpected in it is ignored.
std::vector<PreviewFont> detectedFonts(const nlohmann::json& found);

// The stack of `key` among `detected`; the interface's font when it is not there.
std::string fontStack(const std::vector<PreviewFont>& detected, const std::string& key);

}  // namespace qelvo::views::editor
