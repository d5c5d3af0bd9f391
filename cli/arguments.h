#pragma once
// Splitting a subcommand's arguments into options and positional values.
// Options start with "--"; "-" and negative numbers are positional.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"

namespace qelvo::cli {

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> values;  // "--to srt" gives values["--to"] = "srt"
    std::vector<std::string> flags;                          // "--bom"

    bool has(std::string_view flag) const;
};

// Throws UsageError for an unknown option, a missing value, or a positional
// count other than `positionalCount`.
ParsedArgs parseArgs(const Args& args, std::vector<std::string_view> valueOptions,
                     std::vector<std::string_view> flagOptions, std::size_t positionalCount);

// A finite decimal number; throws UsageError naming `what` otherwise.
double parseNumber(const std::string& text, std::string_view what);

}  // namespace qelvo::cli
