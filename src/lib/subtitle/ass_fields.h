#pragma once
// Comma-separated fields of ASS lines and the numbers in them.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace qelvo::subtitle::detail {

// Calls f(index, field, offset) for each comma-separated field of `s`, while f returns true.
// Index of the first comma at or after `pos`, or s.size(). Fields are a few
// bytes long, so this tests eight bytes at a time inline rather than calling
// a library search per field.
inline std::size_t findComma(std::string_view s, std::size_t pos) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; pos + 8 <= s.size(); pos += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + pos, 8);
        std::uint64_t x = w ^ (ones * ',');
        // The lowest flagged byte is exactly the first zero byte of x.
        std::uint64_t zero = (x - ones) & ~x & highs;
        if (zero) return pos + static_cast<std::size_t>(std::countr_zero(zero) >> 3);
    }
    while (pos < s.size() && s[pos] != ',') ++pos;
    return pos;
}

template <class F>
void forEachField(std::string_view s, F&& f) {
    std::size_t pos = 0;
    for (std::size_t index = 0;; ++index) {
        std::size_t end = findComma(s, pos);
        if (!f(index, s.substr(pos, end - pos), pos) || end == s.size()) return;
        pos = end + 1;
    }
}

// The whole number at the start of `s` (an optional sign, then digits), held
// within the range of int; nothing when `s` does not start with one.
std::optional<int> leadingInt(std::string_view s);

bool equalsLowerAscii(std::string_view s, std::string_view lower);
bool containsLowerAscii(std::string_view s, std::string_view lower);

}  // namespace qelvo::subtitle::detail
