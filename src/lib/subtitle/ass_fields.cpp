/*
 * Reads a leading decimal integer and clamps it to int, however many digits follow.
 */
#include "lib/subtitle/ass_fields.h"

#include <climits>

namespace qelvo::subtitle::detail {

std::optional<int> leadingInt(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    long long v = 0;
    // The value stops growing once past INT_MAX, so a long row of digits cannot overflow long
    // long.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v <= INT_MAX) v = v * 10 + (s[i] - '0');
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace qelvo::subtitle::detail
