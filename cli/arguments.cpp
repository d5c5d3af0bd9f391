/*
 * Sorts a subcommand's words into positional values, options with a value and plain flags in one
 * pass from left to right, then checks the positional count. A command passes parseArgs the names
 * it accepts, asks for flags with has and turns numeric text into doubles with parseNumber. Bad
 * input ends in a UsageError, so a returned result has passed these checks.
 */
#include "arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qelvo::cli {

bool ParsedArgs::has(std::string_view flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

ParsedArgs parseArgs(const Args& args, std::vector<std::string_view> valueOptions,
                     std::vector<std::string_view> flagOptions, std::size_t positionalCount) {
    auto known = [](const std::vector<std::string_view>& list, const std::string& a) {
        return std::find(list.begin(), list.end(), a) != list.end();
    };
    ParsedArgs out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.starts_with("--")) {
            out.positional.push_back(a);
        } else if (known(valueOptions, a)) {
            if (i + 1 >= args.size()) throw UsageError("option " + a + " needs a value");
            // Takes the next word as it stands, even one that starts with "--". A repeated option
            // keeps its last value.
            out.values[a] = args[++i];
        } else if (known(flagOptions, a)) {
            out.flags.push_back(a);
        } else {
            throw UsageError("unknown option: " + a);
        }
    }
    if (out.positional.size() != positionalCount)
        throw UsageError("expected " + std::to_string(positionalCount) + " argument(s), got " +
                         std::to_string(out.positional.size()));
    return out;
}

double parseNumber(const std::string& text, std::string_view what) {
    double v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading plus, so "+250" is read from the 2.
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    // ptr short of end means trailing text, as in "12ms"; isfinite turns away "inf" and "nan",
    // which from_chars accepts.
    if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(v))
        throw UsageError(std::string(what) + " must be a number, got: " + text);
    return v;
}

}  // namespace qelvo::cli
