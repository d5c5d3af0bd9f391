#include "lib/subtitle/ass_fields.h"

#include <climits>

namespace qelvo::subtitle::detail {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<int> leadingInt(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v <= INT_MAX) v = v * 10 + (s[i] - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool equalsLowerAscii(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (lowerAscii(s[i]) != lower[i]) return false;
    return true;
}

bool containsLowerAscii(std::string_view s, std::string_view lower) {
    for (std::size_t i = 0; i + lower.size() <= s.size(); ++i)
        if (equalsLowerAscii(s.substr(i, lower.size()), lower)) return true;
    return false;
}

}  // namespace qelvo::subtitle::detail
