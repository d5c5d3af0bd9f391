#pragma once
// Small text pieces shared by the command builders.

#include <string>
#include <string_view>
#include <vector>

namespace qelvo::tools {

// `text` in double quotes; nothing inside is escaped.
std::string inQuotes(std::string_view text);

// `path` with every backslash turned into "/".
std::string withSlashes(std::string_view path);

// A number as the interface writes it: whole numbers without a fraction
// ("23", not "23.0"), others in their shortest exact form ("23.5").
std::string numberText(double value);

// True when `text` holds any white-space character, Unicode spaces included.
bool hasWhiteSpace(std::string_view text);

// Every run of ASCII white space (blank, tab, line breaks) replaced by one
// blank, and none at either end. Wider spaces such as U+3000 stay: they are
// part of file names, often in Japanese ones, and no shell splits on them.
std::string foldWhiteSpace(std::string_view text);

// The non-empty pieces joined by single blanks.
std::string joinPieces(const std::vector<std::string>& pieces);

}  // namespace qelvo::tools
