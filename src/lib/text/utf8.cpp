/*
 * Decodes, counts and cuts UTF-8 text. codePoints alone checks that the text is well formed and
 * gives up at the first broken sequence; the others only tell continuation bytes from the rest, so
 * they accept any bytes.
 */
#include "lib/text/utf8.h"

namespace qelvo::text {

std::optional<std::u32string> codePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Sequence sequence = utf8SequenceAt(s, i);
        if (!sequence.valid) return std::nullopt;
        // The lead byte keeps 7, 5, 4 or 3 bits; each continuation byte 6.
        static constexpr unsigned char leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        // For C3 A9 the lead gives 3, and 3 * 64 + 29 hex makes E9.
        char32_t c = static_cast<unsigned char>(s[i]) & leadMask[sequence.length];
        for (std::size_t k = 1; k < sequence.length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += sequence.length;
    }
    return out;
}

std::size_t characterCount(std::string_view s) {
    std::size_t count = 0;
    for (char c : s) count += !isContinuationByte(c);
    return count;
}

std::string_view firstCharacters(std::string_view s, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < s.size() && seen < count; ++seen) {
        // Taken without a test, so the loop moves on even when s begins with a continuation byte.
        ++i;
        while (i < s.size() && isContinuationByte(s[i])) ++i;
    }
    return s.substr(0, i);
}

std::string_view cutToBytes(std::string_view s, std::size_t bytes) {
    if (s.size() <= bytes) return s;
    // s[end] is the first byte left out; while it is a continuation byte the cut would split a
    // character. C3 A9 cut to 1 byte gives an empty text.
    std::size_t end = bytes;
    while (end > 0 && isContinuationByte(s[end])) --end;
    return s.substr(0, end);
}

}  // namespace qelvo::text
