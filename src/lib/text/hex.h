#pragma once
// Hexadecimal digits and percent-encoding: device keys, media tokens,
// colours and request paths.

#include <span>
#include <string>
#include <string_view>

namespace qelvo::text {

// The value of one hexadecimal digit (either case), or -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHexDigits(std::string_view s);

// Two lower-case digits per byte.
std::string hexText(std::span<const unsigned char> bytes);

// "%XX" with two hexadecimal digits becomes that byte; anything else,
// including a broken "%", stays as it is.
std::string percentDecoded(std::string_view s);

}  // namespace qelvo::text
