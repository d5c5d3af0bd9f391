/*
 * Finds white space at either end of a UTF-8 text from its bytes, without decoding code points.
 * whiteSpaceAt looks forwards and whiteSpaceBefore backwards; both rest on asciiSpace and
 * wideSpaceLength, so the two ends agree on the set. The trims repeat these steps until one
 * returns 0, and return views into the caller's text.
 */
#include "lib/text/trim.h"

#include <cstddef>

namespace qelvo::text {
namespace {

constexpr bool asciiSpace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// Lengths of the white-space characters outside ASCII, by their UTF-8 form:
// C2 A0; E1 9A 80; E2 80 80-8A, A8, A9, AF; E2 81 9F; E3 80 80; EF BB BF.
std::size_t wideSpaceLength(unsigned char b0, unsigned char b1, unsigned char b2) {
    switch (b0) {
        case 0xC2:
            return b1 == 0xA0 ? 2 : 0;
        case 0xE1:
            return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
        case 0xE2:
            if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
                return 3;
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
        case 0xE3:
            return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
        case 0xEF:
            return b1 == 0xBB && b2 == 0xBF ? 3 : 0;
        default:
            return 0;
    }
}

// Byte length of the white-space character that ends just before `s[end]`, or 0.
std::size_t whiteSpaceBefore(std::string_view s, std::size_t end) {
    // The zero case stops trimEnd once a text of nothing but white space is used up.
    if (end == 0 || end > s.size()) return 0;
    auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) return asciiSpace(last) ? 1 : 0;
    // C2 leads only two-byte characters, so with C2 in front no three-byte form can end here.
    if (end >= 2 && static_cast<unsigned char>(s[end - 2]) == 0xC2) return last == 0xA0 ? 2 : 0;
    // Only a length of 3 counts: for C2 A0 80 the table answers 2, but that character ends one
    // byte before end.
    if (end >= 3)
        return wideSpaceLength(static_cast<unsigned char>(s[end - 3]), static_cast<unsigned char>(s[end - 2]),
                               last) == 3
                   ? 3
                   : 0;
    return 0;
}

}  // namespace

std::size_t whiteSpaceAt(std::string_view s, std::size_t at) {
    if (at >= s.size()) return 0;
    auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) return asciiSpace(b0) ? 1 : 0;
    if (b0 != 0xC2 && (b0 < 0xE1 || b0 > 0xEF)) return 0;
    if (at + 1 >= s.size()) return 0;
    auto b1 = static_cast<unsigned char>(s[at + 1]);
    // A missing third byte reads as 0, which completes no three-byte form, while C2 A0 at the very
    // end is still found.
    auto b2 = at + 2 < s.size() ? static_cast<unsigned char>(s[at + 2]) : 0;
    std::size_t n = wideSpaceLength(b0, b1, b2);
    return n <= s.size() - at ? n : 0;
}

std::string_view trimStart(std::string_view s) {
    std::size_t i = 0;
    while (std::size_t n = whiteSpaceAt(s, i)) i += n;
    return s.substr(i);
}

std::string_view trimEnd(std::string_view s) {
    std::size_t end = s.size();
    while (std::size_t n = whiteSpaceBefore(s, end)) end -= n;
    return s.substr(0, end);
}

std::string_view trimBothEnds(std::string_view s) { return trimEnd(trimStart(s)); }

}  // namespace qelvo::text
