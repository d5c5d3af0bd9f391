#pragma once
// Line scanning shared by the readers.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qelvo::subtitle::detail {

std::string withoutCarriageReturns(std::string_view text);

// Index of the first byte `c` at or after `pos`, or s.size(). Subtitle lines
// and fields are short: the first 64 bytes are tested inline, eight at a
// time, before handing a longer search to the library.
inline std::size_t findByte(std::string_view s, std::size_t pos, char c) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
    for (int word = 0; word < 8 && pos + 8 <= s.size(); ++word, pos += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + pos, 8);
        std::uint64_t x = w ^ pattern;
        // The lowest flagged byte is exactly the first zero byte of x.
        std::uint64_t zero = (x - ones) & ~x & highs;
        if (zero) return pos + static_cast<std::size_t>(std::countr_zero(zero) >> 3);
    }
    if (pos >= s.size()) return s.size();
    const void* hit = std::memchr(s.data() + pos, c, s.size() - pos);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : s.size();
}

// Calls f(line, offsetOfLine) for each line split at line feeds (the last
// line may be empty), without copying.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = findByte(text, pos, '\n');
        f(text.substr(pos, end - pos), pos);
        if (end == text.size()) return;
        pos = end + 1;
    }
}

}  // namespace qelvo::subtitle::detail
