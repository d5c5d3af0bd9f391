/*
 * Checks, writes and decodes hexadecimal text, with hexDigitValue deciding what counts as a digit.
 */
#include "lib/text/hex.h"

namespace qelvo::text {

// An empty text passes, so the length is for the caller to check.
bool isHexDigits(std::string_view s) {
    for (char c : s)
        if (hexDigitValue(c) < 0) return false;
    return true;
}

std::string hexText(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int high = hexDigitValue(s[i + 1]), low = hexDigitValue(s[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // The loop's own step passes the third character. Decoded bytes are not read
                // again: "%2541" becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

}  // namespace qelvo::text
