/*
 * Writes text as a JSON string literal in one pass over its bytes. An ASCII byte is copied or
 * escaped by itself; any other byte must start a valid UTF-8 sequence, which is copied whole
 * unless it is a line separator. A byte that starts none is replaced alone, so the scan moves
 * forward at every step.
 */
#include "ui/json_text.h"

namespace qelvo::ui {

namespace {

// Length of the valid UTF-8 sequence starting at `s[i]`, or 0.
std::size_t validSequence(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    std::size_t len;
    // Bounds of the second byte, narrowed for four lead bytes: E0 and F0 could otherwise start
    // overlong forms, ED surrogates, and F4 values above U+10FFFF. ED A0 80 fails because A0 is
    // above 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0) {
        len = 3;
        lo = 0xA0;
    } else if (c == 0xED) {
        len = 3;
        hi = 0x9F;
    } else if (c >= 0xE1 && c <= 0xEF)
        len = 3;
    else if (c == 0xF0) {
        len = 4;
        lo = 0x90;
    } else if (c == 0xF4) {
        len = 4;
        hi = 0x8F;
    } else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    else
        return 0;
    // Must precede the reads below, which would run past the end of a cut-off sequence.
    if (i + len > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return len;
}

void appendEscape(std::string& out, unsigned code) {
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xF];
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '<':
                case '>':
                case '&':
                    appendEscape(out, c);
                    break;
                default:
                    if (c < 0x20)
                        appendEscape(out, c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t len = validSequence(text, i);
        if (len == 0) {
            // One U+FFFD for each rejected byte, so a text ending in the cut-off pair E2 80 gets
            // two.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // U+2028 and U+2029 end a line in older script parsers.
        if (len == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
            // The last byte is A8 or A9, and its distance from A8 picks the code: A9 gives 2029.
            appendEscape(out, 0x2028 + (static_cast<unsigned char>(text[i + 2]) - 0xA8));
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    out += '"';
}

}  // namespace qelvo::ui
