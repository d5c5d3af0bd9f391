/*
 * Builds the small strings that command lines are put together from; the functions share no state
 * and leave their input unchanged.
 */
#include "command_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "lib/text/trim.h"

namespace qelvo::tools {

std::string inQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

std::string withSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string numberText(double value) {
    if (value == 0) return "0";  // also for -0
    char buf[64];
    // Below 1e21 a whole number has at most 21 digits, so it fits the buffer with its sign.
    // Anything larger goes to to_chars, which may use an exponent.
    if (std::trunc(value) == value && std::fabs(value) < 1e21) {
        int n = std::snprintf(buf, sizeof buf, "%.0f", value);
        return std::string(buf, static_cast<std::size_t>(n));
    }
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, result.ptr);
}

bool hasWhiteSpace(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text::whiteSpaceAt(text, i) > 0) return true;
    }
    return false;
}

// A run is only remembered, and its blank is written when the next other character arrives. So " a
// \t b " gives "a b": the leading run is dropped because out is still empty, the trailing one
// because nothing follows.
std::string foldWhiteSpace(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::string out;
    out.reserve(text.size());
    bool pending = false;
    for (char c : text) {
        if (blank(c)) {
            pending = !out.empty();
            continue;
        }
        if (pending) out += ' ';
        pending = false;
        out += c;
    }
    return out;
}

std::string joinPieces(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        // Lets a builder return an empty string for an option it leaves out, without a double
        // blank in the result.
        if (piece.empty()) continue;
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

}  // namespace qelvo::tools
