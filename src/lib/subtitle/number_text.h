#pragma once
// Hand-written decimal output for the writers, which size their output
// first and then fill it.

#include <cstddef>
#include <cstdint>

namespace qelvo::subtitle::detail {

inline std::size_t decimalDigits(std::uint64_t v) {
    std::size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Writes v with at least `width` digits (zero padded); returns the end.
inline char* writeDecimal(char* out, std::uint64_t v, std::size_t width = 1) {
    std::size_t n = decimalDigits(v);
    if (n < width) n = width;
    char* end = out + n;
    for (char* p = end; p != out;) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return end;
}

inline char* writeTwoDigits(char* out, unsigned v) {
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
    return out + 2;
}

}  // namespace qelvo::subtitle::detail
