#pragma once
// Trimming white space as Unicode defines it, the same set a script's
// String.prototype.trim removes: tab, LF, VT, FF, CR, space, U+00A0, every
// other space separator (Zs), U+2028, U+2029 and U+FEFF, read from UTF-8.
// Bytes that are not well-formed UTF-8 are never white space.

#include <cstddef>
#include <string_view>

namespace qelvo::text {

// Byte length of the white-space character that starts at `s[at]`, or 0.
std::size_t whiteSpaceAt(std::string_view s, std::size_t at);

std::string_view trimStart(std::string_view s);
std::string_view trimEnd(std::string_view s);
std::string_view trimBothEnds(std::string_view s);

// Visible ASCII: no white space can start or end with such a byte.
inline bool isVisibleAscii(char c) { return c > ' ' && c < 0x7F; }

// Bytes no white-space character can start with: visible ASCII, and the
// lead bytes of every multi-byte character except C2, E1, E2, E3 and EF.
inline bool cannotStartWhiteSpace(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) return isVisibleAscii(c);
    return b != 0xC2 && b != 0xE1 && b != 0xE2 && b != 0xE3 && b != 0xEF;
}

// Bytes no white-space character can end with: visible ASCII, and every
// byte of 80 and above other than 80-8A, 9F, A0, A8, A9, AF and BF.
inline bool cannotEndWhiteSpace(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) return isVisibleAscii(c);
    return b > 0x8A && b != 0x9F && b != 0xA0 && b != 0xA8 && b != 0xA9 && b != 0xAF && b != 0xBF;
}

// The subtitle readers trim every line and field: these tests keep the
// common case, nothing to trim, inline and short.
inline std::string_view trim(std::string_view s) {
    if (!s.empty() && cannotStartWhiteSpace(s.front()) && cannotEndWhiteSpace(s.back())) return s;
    return trimBothEnds(s);
}

inline bool isBlank(std::string_view s) {
    if (!s.empty() && cannotStartWhiteSpace(s.front())) return false;
    return trimStart(s).empty();
}

}  // namespace qelvo::text
