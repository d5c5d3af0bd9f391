#pragma once
// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::text {

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The sequence that starts at `s[at]`: `valid` with its full length, or not
// valid with the length of its broken part (at least 1), the part a browser
// replaces with one U+FFFD.
struct Utf8Sequence {
    bool valid;
    std::size_t length;
};

// Inline: the subtitle decoder and the JSON writers call it for every
// character outside ASCII.
inline Utf8Sequence utf8SequenceAt(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char b = byte(0);
    if (b < 0x80) return {true, 1};
    std::size_t need;
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lower = 0xA0;  // no overlong forms
        if (b == 0xED) upper = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
        return {false, 1};
    }
    const std::size_t left = s.size() - at;
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= left || byte(i) < lower || byte(i) > upper) return {false, i};
        lower = 0x80;
        upper = 0xBF;
    }
    return {true, need + 1};
}

// The code points of `s`, or nothing when it is not valid UTF-8.
std::optional<std::u32string> codePoints(std::string_view s);

// A byte inside a character, never the start of one.
inline bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters, not bytes, for limits users see: each byte that starts a
// character counts once.
std::size_t characterCount(std::string_view s);

// The first `count` characters of `s` (all of it when it has fewer).
std::string_view firstCharacters(std::string_view s, std::size_t count);

// `s` cut to at most `bytes` bytes without splitting a character.
std::string_view cutToBytes(std::string_view s, std::size_t bytes);

}  // namespace qelvo::text
