/*
 * Judges client texts by decoded code points, so limits count characters rather than bytes and a
 * failed decoding fails the check. nameKey decodes nothing itself.
 */
#include "validation.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace qelvo::server {

std::optional<size_t> codePointCount(std::string_view text) {
    const auto cps = text::codePoints(text);
    if (!cps) return std::nullopt;
    return cps->size();
}

bool isValidPassword(std::string_view password) {
    const auto cps = text::codePoints(password);
    return cps && cps->size() >= 6 && cps->size() <= 256;
}

bool isPlainText(std::string_view text, size_t maxChars) {
    const auto cps = text::codePoints(text);
    if (!cps || cps->size() > maxChars) return false;
    // Refuses U+0000 to U+001F and U+007F to U+009F; U+00A0 passes.
    for (char32_t c : *cps)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return true;
}

// Up to 64 code points, which can take 256 bytes.
bool isIdText(std::string_view text) { return !text.empty() && isPlainText(text, 64); }

// Letters outside ASCII keep their case, so "Ä" and "ä" give different keys.
std::string nameKey(std::string_view name) { return text::asciiLower(text::trim(name)); }

}  // namespace qelvo::server
