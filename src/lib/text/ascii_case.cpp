/*
 * Changes or ignores the case of A to Z alone, byte by byte, so the bytes of other UTF-8
 * characters stay as they are.
 */
#include "ascii_case.h"

namespace qelvo::text {

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Only s is folded: a capital in lower can never match.
bool equalsLowerAscii(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (asciiLower(s[i]) != lower[i]) return false;
    return true;
}

bool containsLowerAscii(std::string_view s, std::string_view lower) {
    // Written as a sum because s.size() - lower.size() would wrap round for a longer lower. An
    // empty lower is found even in an empty s.
    for (std::size_t i = 0; i + lower.size() <= s.size(); ++i)
        if (equalsLowerAscii(s.substr(i, lower.size()), lower)) return true;
    return false;
}

}  // namespace qelvo::text
