#pragma once
// White space as subtitle texts use it: tab, LF, VT, FF, CR, space, U+00A0,
// every other Unicode space separator (Zs), U+2028, U+2029 and U+FEFF,
// read from UTF-8.

#include <cstddef>
#include <string_view>

namespace qelvo::subtitle {

bool isWhiteSpace(char32_t c);

// Byte length of the white-space character that starts at `s[at]`, or 0.
std::size_t whiteSpaceAt(std::string_view s, std::size_t at);
// Byte length of the white-space character that ends just before `s[end]`, or 0.
std::size_t whiteSpaceBefore(std::string_view s, std::size_t end);

std::string_view trimStart(std::string_view s);
std::string_view trimEnd(std::string_view s);
std::string_view trimBothEnds(std::string_view s);

// Visible ASCII: no white space can start or end with such a byte. The
// readers trim every line and field, so this test keeps the common case short.
inline bool isVisibleAscii(char c) { return c > ' ' && c < 0x7F; }

inline std::string_view trim(std::string_view s) {
    if (!s.empty() && isVisibleAscii(s.front()) && isVisibleAscii(s.back())) return s;
    return trimBothEnds(s);
}

inline bool isBlank(std::string_view s) {
    if (!s.empty() && isVisibleAscii(s.front())) return false;
    return trimStart(s).empty();
}

}  // namespace qelvo::subtitle
